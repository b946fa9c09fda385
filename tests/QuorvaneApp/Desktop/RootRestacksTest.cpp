// The root's stacking order as the server's notifications tell it, without
// a server: each case plays notifications and says which ones restacked
// another client's window.

#include "QuorvaneApp/Desktop/RootRestacks.hpp"
#include "Desktop/RootEvents.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace qvn {
namespace {

// The frozen app's frame, two windows of ours over it (the ice and the
// pill) and another client's window.
constexpr xcb_window_t kFrame = 10;
constexpr xcb_window_t kIce = 20;
constexpr xcb_window_t kPill = 21;
constexpr xcb_window_t kOther = 30;

using testing::circulated;
using testing::configured;
using testing::created;
using testing::kRoot;
using testing::reparented;

struct Step {
    xcb_generic_event_t event;
    bool restacks;
    const char* what;
};

struct Case {
    std::string name;
    std::vector<xcb_window_t> bottomToTop;
    std::vector<Step> steps;
};

class RootRestacksTest : public ::testing::TestWithParam<Case> {};

TEST_P(RootRestacksTest, TellsWhichNotificationsRestackAnotherClientsWindow) {
    const std::set<xcb_window_t> ours{kIce, kPill};
    RootRestacks restacks(kRoot, GetParam().bottomToTop, [&](xcb_window_t window) { return ours.contains(window); });
    for (const Step& step : GetParam().steps) {
        EXPECT_EQ(restacks.restacks(step.event, true), step.restacks) << step.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RootRestacksTest,
    ::testing::Values(
        // Each raise of the frame is news, although the frame ends above the
        // same sibling each time: the ice moved above it in between.
        Case{"FrameRaisedAgainAboveTheSameSibling",
             {kOther, kFrame, kIce, kPill},
             {{configured(kFrame, kPill), true, "frame raised"},
              {configured(kIce, kFrame), false, "our ice back above it"},
              {configured(kPill, kIce), false, "our pill above the ice"},
              {configured(kFrame, kPill), true, "frame raised again"}}},
        Case{"MoveOrResizeKeepsTheSibling",
             {kOther, kFrame},
             {{configured(kFrame, kOther), false, "frame moved where it stands"},
              {configured(kOther, XCB_WINDOW_NONE), false, "other resized at the bottom"},
              {configured(kOther, kFrame), true, "other raised over the frame"}}},
        Case{"AWindowNotSeenCountsAsRestacked",
             {},
             {{configured(kOther, XCB_WINDOW_NONE), true, "first news of it"},
              {configured(kOther, XCB_WINDOW_NONE), false, "the same place again"}}},
        // A new window is on top: the frame moved above it is raised.
        Case{"CreatedWindowsStartOnTop",
             {kOther, kFrame},
             {{created(kIce), false, "ours created"},
              {configured(kFrame, kIce), true, "frame raised above it"},
              {configured(kFrame, kIce), false, "and left there"}}},
        Case{"Circulated",
             {kFrame, kOther},
             {{circulated(kFrame, XCB_PLACE_ON_TOP), true, "frame to the top"},
              {configured(kFrame, kOther), false, "told again where it is"},
              {circulated(kIce, XCB_PLACE_ON_TOP), false, "ours are never news"}}},
        // Framing takes a window off the root; given back, it is on top.
        Case{"ReparentedAwayAndBack",
             {kOther, kFrame},
             {{reparented(kOther, kFrame), false, "framed"},
              {configured(kFrame, XCB_WINDOW_NONE), false, "frame alone at the bottom"},
              {reparented(kOther, kRoot), false, "back on the root"},
              {configured(kOther, kFrame), false, "on top of the frame, where it went"}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(RootRestacks, AsksWhoseAWindowIsOnlyWhileWatchedAndOncePerWindow) {
    int asked = 0;
    RootRestacks restacks(kRoot, {kOther, kFrame}, [&](xcb_window_t) {
        ++asked;
        return false;
    });
    EXPECT_FALSE(restacks.restacks(configured(kOther, kFrame), false));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(restacks.restacks(configured(kFrame, kOther), true));
    EXPECT_TRUE(restacks.restacks(configured(kOther, kFrame), true));
    EXPECT_TRUE(restacks.restacks(configured(kFrame, kOther), true));
    EXPECT_EQ(asked, 2);
}

// A window of ours need not be raised while only our windows stand above
// it.
TEST(RootRestacks, AWindowIsOnTopWhileOnlyOurWindowsStandAboveIt) {
    const std::set<xcb_window_t> ours{kIce, kPill};
    RootRestacks restacks(kRoot, {kOther, kFrame, kIce, kPill}, [&](xcb_window_t window) { return ours.contains(window); });
    EXPECT_TRUE(restacks.onTop(kIce));
    EXPECT_TRUE(restacks.onTop(kPill));
    restacks.restacks(configured(kFrame, kPill), false);
    EXPECT_FALSE(restacks.onTop(kIce)) << "the frame raised over it";
    restacks.restacks(configured(kIce, kFrame), false);
    EXPECT_TRUE(restacks.onTop(kIce));
    EXPECT_FALSE(restacks.onTop(kPill)) << "left under the frame";
    EXPECT_FALSE(restacks.onTop(40)) << "a window not seen";
}

} // namespace
} // namespace qvn
