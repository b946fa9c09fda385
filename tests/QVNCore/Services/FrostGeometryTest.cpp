/*
 * Checks which windows count as targets for a set of process ids, which parts of a target stay
 * uncovered, and where the frame and the pill are placed in coordinates that grow upwards. Window
 * lists are built by hand and run from front to back, so an entry can only hide those after it.
 * The helpers build one acceptable window and then vary a single member of it. A target is looked
 * up again in the list when its visible regions are asked for, so the two calls have to agree on
 * how a window is identified.
 */
#include "QVNCore/Services/FrostGeometry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using platform::PropertyList;
using Entry = PropertyList::Dictionary;

PropertyList boundsOf(const Rect& rect) {
    return PropertyList{PropertyList::Dictionary{{"X", PropertyList{rect.x}},
                                                 {"Y", PropertyList{rect.y}},
                                                 {"Width", PropertyList{rect.width}},
                                                 {"Height", PropertyList{rect.height}}}};
}

// A visible normal window; tests change or erase members from here.
Entry window(pid_t pid, const Rect& bounds, std::optional<std::int64_t> number = std::nullopt) {
    // The pid is widened to std::int64_t so that it is stored as an integer; the "pid as a whole
    // fraction" case stores 4242.0 to cover the other numeric form.
    Entry entry{{kWindowOwnerPID, PropertyList{std::int64_t{pid}}},
                {kWindowLayer, PropertyList{std::int64_t{0}}},
                {kWindowAlpha, PropertyList{1.0}},
                {kWindowBounds, boundsOf(bounds)}};
    // Without a number the key is absent rather than 0; the target found for such a window then
    // carries 0.
    if (number) entry[kWindowNumber] = PropertyList{*number};
    return entry;
}

// Takes the entry by value, so the caller's base stays as it was for the next case. A nullopt
// value erases the key, which is how a missing member is told apart from a wrong one.
Entry with(Entry entry, const std::string& key, std::optional<PropertyList> value) {
    if (value) entry[key] = *value;
    else entry.erase(key);
    return entry;
}

constexpr pid_t kWatched = 4242;
constexpr pid_t kOther = 77;
const Rect kWindow{10, 20, 800, 600};

TEST(FrostGeometryTest, TargetsAreVisibleNormalWindowsOfTheWatchedAppsLargeEnough) {
    const Entry base = window(kWatched, kWindow, 31);
    // Each row after the first differs from the base in one member, so a failing row points at one
    // rule.
    struct Case {
        const char* what;
        Entry entry;
        bool target;
    } const cases[] = {
        {"plain", base, true},
        {"pid as a whole fraction", with(base, kWindowOwnerPID, PropertyList{4242.0}), true},
        {"alpha 0.01", with(base, kWindowAlpha, PropertyList{0.01}), false},
        {"alpha missing", with(base, kWindowAlpha, std::nullopt), false},
        {"layer 3", with(base, kWindowLayer, PropertyList{std::int64_t{3}}), false},
        {"no layer", with(base, kWindowLayer, std::nullopt), false},
        {"layer is text", with(base, kWindowLayer, PropertyList{std::string("0")}), false},
        {"119 wide", with(base, kWindowBounds, boundsOf({0, 0, 119, 600})), false},
        {"120 by 80", with(base, kWindowBounds, boundsOf({0, 0, 120, 80})), true},
        {"foreign owner", with(base, kWindowOwnerPID, PropertyList{std::int64_t{kOther}}), false},
        {"no owner", with(base, kWindowOwnerPID, std::nullopt), false},
        {"bounds not a map", with(base, kWindowBounds, PropertyList{1.0}), false},
        {"bounds without height",
         with(base, kWindowBounds,
              PropertyList{PropertyList::Dictionary{
                  {"X", PropertyList{0.0}}, {"Y", PropertyList{0.0}}, {"Width", PropertyList{500.0}}}}),
         false},
    };
    for (const auto& c : cases) {
        // The minimum size is inclusive: 120 by 80 passes, while 119 wide fails although its
        // height of 600 is ample.
        const auto found = FrostGeometry::targets({c.entry}, {kWatched, 1}, 120, 80);
        EXPECT_EQ(found.size(), c.target ? 1u : 0u) << c.what;
    }
    EXPECT_EQ(FrostGeometry::targets({base}, {kWatched}, 120, 80),
              (std::vector<FrostTargetWindow>{{kWatched, kWindow, 31}}));
}

TEST(FrostGeometryTest, TargetWithoutWindowNumberIsFoundByOwnerAndExactFrame) {
    const Rect aside{1000, 1000, 300, 300};
    const WindowList list{window(kOther, {0, 0, 50, 50}), window(kWatched, aside), window(kWatched, kWindow)};
    const auto found = FrostGeometry::targets(list, {kWatched}, 120, 80);
    // Both windows come back in list order. This must be an ASSERT because found[1] is read next.
    ASSERT_EQ(found, (std::vector<FrostTargetWindow>{{kWatched, aside, 0}, {kWatched, kWindow, 0}}));
    // The 50 by 50 window overlaps the target from x 10 to 50 and y 20 to 50. That leaves 810 - 50
    // = 760 to the right at full height, and 620 - 50 = 570 below the overlap, 40 wide. The other
    // two sides have nothing left and give no piece.
    EXPECT_EQ(FrostGeometry::visibleRegions(found[1], list),
              (std::vector<Rect>{{50, 20, 760, 600}, {10, 50, 40, 570}}));
    // Without a number, a height off by one point or another owner is enough for no match, and no
    // match gives no regions.
    EXPECT_EQ(FrostGeometry::visibleRegions({kWatched, {10, 20, 800, 601}, 0}, list), std::vector<Rect>{});
    EXPECT_EQ(FrostGeometry::visibleRegions({kOther, kWindow, 0}, list), std::vector<Rect>{});
}

TEST(FrostGeometryTest, TargetFirstCoveredOrMissing) {
    const WindowList list{window(kWatched, kWindow, 1), window(kOther, {0, 0, 2000, 2000}, 2),
                          window(kWatched, kWindow, 3)};
    // Window 2 covers everything but stands behind window 1, so only window 3 is hidden by it. A
    // covered target and a missing one (9) give the same empty result.
    EXPECT_EQ(FrostGeometry::visibleRegions({kWatched, kWindow, 1}, list), std::vector<Rect>{kWindow});
    EXPECT_EQ(FrostGeometry::visibleRegions({kWatched, kWindow, 3}, list), std::vector<Rect>{});
    EXPECT_EQ(FrostGeometry::visibleRegions({kWatched, kWindow, 9}, list), std::vector<Rect>{});
}

TEST(FrostGeometryTest, WindowInFrontLeavesFourPiecesInOrder) {
    const WindowList list{window(kOther, {400, 300, 200, 200}, 2), window(kWatched, {0, 0, 1000, 800}, 1)};
    // The left and right pieces take the full height; the top and bottom ones are only as wide as
    // the overlap, x 400 to 600, so no two pieces overlap. The order is left, right, top, bottom,
    // and callers comparing whole vectors depend on it.
    EXPECT_EQ(FrostGeometry::visibleRegions({kWatched, {0, 0, 1000, 800}, 1}, list),
              (std::vector<Rect>{{0, 0, 400, 800}, {600, 0, 400, 800}, {400, 0, 200, 300}, {400, 500, 200, 300}}));
}

TEST(FrostGeometryTest, TouchingWindowsAndSliversAndUnseenWindows) {
    const FrostTargetWindow target{kWatched, {0, 0, 1000, 800}, 1};
    // The front window comes first in the list and has no number unless a case adds one, so the
    // target is recognised by its number 1 even when both have the same owner.
    const auto regionsBehind = [&](const Entry& front) {
        return FrostGeometry::visibleRegions(target, WindowList{front, window(kWatched, target.frame, 1)});
    };
    // This window starts at x 1000, exactly where the target ends; a shared edge is no overlap, so
    // the target stays in one piece.
    EXPECT_EQ(regionsBehind(window(kOther, {1000, 0, 300, 800})), std::vector<Rect>{target.frame});
    // Covers all but a 0.4-point strip on the right, which is dropped.
    EXPECT_EQ(regionsBehind(window(kOther, {0, 0, 999.6, 800})), std::vector<Rect>{});
    // A 0.6-point strip is kept. The expected width is written as a subtraction because in
    // floating point 1000 - 999.4 need not equal 0.6.
    EXPECT_EQ(regionsBehind(window(kOther, {0, 0, 999.4, 800})), (std::vector<Rect>{{999.4, 0, 1000 - 999.4, 800}}));
    const Entry cover = window(kOther, {0, 0, 2000, 2000});
    // A window on another layer or one nearly transparent hides nothing, even though its frame
    // covers the whole target.
    EXPECT_EQ(regionsBehind(with(cover, kWindowLayer, PropertyList{std::int64_t{25}})), std::vector<Rect>{target.frame});
    EXPECT_EQ(regionsBehind(with(cover, kWindowAlpha, PropertyList{0.01})), std::vector<Rect>{target.frame});
    // The app's own window in front counts like any other.
    EXPECT_EQ(regionsBehind(window(kWatched, {0, 0, 2000, 2000})), std::vector<Rect>{});
}

TEST(FrostGeometryTest, AppKitFrameFlipsAboutThePrimaryHeight) {
    // The new y is 1000 - 50 - 200 = 750: the bottom edge measured from below instead of the top
    // edge from above.
    EXPECT_EQ(FrostGeometry::appKitFrame({100, 50, 300, 200}, 1000), (Rect{100, 750, 300, 200}));
    // Negative sizes are normalised first: 400 - 300 = 100 and 250 - 200 = 50 give the same
    // rectangle as the line before.
    EXPECT_EQ(FrostGeometry::appKitFrame({400, 250, -300, -200}, 1000), (Rect{100, 750, 300, 200}));
}

TEST(FrostGeometryTest, PillSitsAboveTheBottomInsideTheVisibleFrame) {
    const RectSize pill{150, 36};
    // Centred across: (400 - 150) / 2 = 125, and 14 points above the bottom edge.
    EXPECT_EQ(FrostGeometry::pillFrame({0, 0, 400, 300}, pill, std::nullopt), (Rect{125, 14, 150, 36}));
    const Rect screen{0, 25, 1440, 875};
    // The visible frame begins at y 25 and keeps an 8-point margin, so y rises from 14 to 33.
    EXPECT_EQ(FrostGeometry::pillFrame({0, 0, 400, 300}, pill, screen), (Rect{125, 33, 150, 36}));
    // Centring would put x at 1425; the limit is 1440 - 8 - 150 = 1282. The y of 100 + 14 is
    // already inside and stays.
    EXPECT_EQ(FrostGeometry::pillFrame({1300, 100, 400, 300}, pill, screen), (Rect{1440 - 158, 114, 150, 36}));
    // Too small for both bounds: the right and top edges win.
    EXPECT_EQ(FrostGeometry::pillFrame({0, 0, 100, 40}, pill, Rect{0, 0, 100, 40}), (Rect{-58, -4, 150, 36}));
}

} // namespace
} // namespace qvn
