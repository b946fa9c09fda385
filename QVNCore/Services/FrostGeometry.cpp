/*
 * Turns the window server's list into rectangles to cover and places them on screen. targets()
 * picks the windows of the given processes; visibleRegions() finds one of them in the list again
 * and cuts each seen window in front of it out of its frame. Both read entries through the same
 * lookups, which yield nothing for a missing or wrongly typed value, so an entry without a usable
 * frame is passed over. appKitFrame() flips a rectangle into the screen coordinates that
 * pillFrame() works in.
 */
#include "QVNCore/Services/FrostGeometry.hpp"

#include "QVNCore/Support/CheckedInteger.hpp"

#include <algorithm>
#include <utility>

namespace qvn::FrostGeometry {
namespace {

using platform::PropertyList;

constexpr double kMinimumAlpha = 0.01;
constexpr double kSliver = 0.5;
constexpr double kPillLift = 14;
constexpr double kPillInset = 8;

// A number may be stored whole or as a fraction, so both types are tried; a value of another type
// counts as absent.
std::optional<double> number(const WindowList::value_type& entry, const char* key) {
    const auto member = entry.find(key);
    if (member == entry.end()) return std::nullopt;
    if (const auto* integer = member->second.as<std::int64_t>()) return static_cast<double>(*integer);
    if (const auto* fraction = member->second.as<double>()) return *fraction;
    return std::nullopt;
}

// A whole number the type can hold; a fraction or a value out of range is not
// one.
template <std::integral Int>
std::optional<Int> integer(const WindowList::value_type& entry, const char* key) {
    const auto member = entry.find(key);
    if (member == entry.end()) return std::nullopt;
    if (const auto* exact = member->second.as<std::int64_t>()) {
        // Without this test the cast would wrap: with a 32-bit pid_t, a stored 2^32 + 5 would pass
        // for process 5.
        if (!std::in_range<Int>(*exact)) return std::nullopt;
        return static_cast<Int>(*exact);
    }
    if (const auto* fraction = member->second.as<double>()) return checkedInteger<Int>(*fraction);
    return std::nullopt;
}

std::optional<Rect> bounds(const WindowList::value_type& entry) {
    const auto member = entry.find(kWindowBounds);
    if (member == entry.end()) return std::nullopt;
    const auto* map = member->second.as<PropertyList::Dictionary>();
    if (map == nullptr) return std::nullopt;
    const auto x = number(*map, "X");
    const auto y = number(*map, "Y");
    const auto width = number(*map, "Width");
    const auto height = number(*map, "Height");
    if (!x || !y || !width || !height) return std::nullopt;
    return Rect{*x, *y, *width, *height};
}

// A window that can be seen: on the normal layer and not nearly transparent.
std::optional<Rect> seenFrame(const WindowList::value_type& entry) {
    // An entry that lacks a layer or an alpha is not seen, so it is neither a target nor an
    // occluder. An alpha of exactly 0.01 still counts as transparent.
    const auto layer = number(entry, kWindowLayer);
    const auto alpha = number(entry, kWindowAlpha);
    if (!layer || *layer != 0 || !alpha || *alpha <= kMinimumAlpha) return std::nullopt;
    return bounds(entry);
}

std::int64_t windowNumber(const WindowList::value_type& entry) {
    // 0 stands for "no number", as in FrostTargetWindow, and makes targetPlace() match by owner
    // and frame instead.
    return integer<std::int64_t>(entry, kWindowNumber).value_or(0);
}

WindowList::const_iterator targetPlace(const FrostTargetWindow& target, const WindowList& windowList) {
    if (target.windowID != 0) {
        return std::find_if(windowList.begin(), windowList.end(),
                            [&](const auto& entry) { return windowNumber(entry) == target.windowID; });
    }
    // The first match wins, so of two windows with the same owner and frame the front-most is
    // taken. An entry without an owner or bounds compares unequal.
    return std::find_if(windowList.begin(), windowList.end(), [&](const auto& entry) {
        return integer<pid_t>(entry, kWindowOwnerPID) == target.ownerPID && bounds(entry) == target.frame;
    });
}

// The parts of `region` outside `occluder`: left, right, then the strips
// above and below the overlap, each only when it has an area.
void subtract(const Rect& region, const Rect& occluder, std::vector<Rect>& pieces) {
    // Rectangles that merely touch give an overlap without area rather than none, hence the second
    // test.
    const auto overlap = intersection(region, occluder);
    if (!overlap || overlap->isEmpty()) {
        pieces.push_back(region);
        return;
    }
    const Rect r = region.standardized();
    // The side pieces take the full height and the other two only the overlap's width, so no two
    // pieces overlap. A region 0,0,100,100 with an occluder 30,40,20,20 leaves 0,0,30,100 and
    // 50,0,50,100 at the sides, then 30,0,20,40 and 30,60,20,40.
    const Rect candidates[] = {
        {r.minX(), r.minY(), overlap->minX() - r.minX(), r.height},
        {overlap->maxX(), r.minY(), r.maxX() - overlap->maxX(), r.height},
        {overlap->minX(), r.minY(), overlap->width, overlap->minY() - r.minY()},
        {overlap->minX(), overlap->maxY(), overlap->width, r.maxY() - overlap->maxY()},
    };
    for (const Rect& piece : candidates) {
        if (piece.width > 0 && piece.height > 0) pieces.push_back(piece);
    }
}

bool isSliver(const Rect& rect) {
    const Rect standard = rect.standardized();
    // One thin side is enough: a strip 0.5 wide and 900 high is a sliver.
    return standard.width <= kSliver || standard.height <= kSliver;
}

} // namespace

std::vector<FrostTargetWindow> targets(const WindowList& windowList, const std::set<pid_t>& pids, double minWidth,
                                       double minHeight) {
    std::vector<FrostTargetWindow> result;
    for (const auto& entry : windowList) {
        const auto owner = integer<pid_t>(entry, kWindowOwnerPID);
        if (!owner || !pids.contains(*owner)) continue;
        const auto frame = seenFrame(entry);
        if (!frame || frame->width < minWidth || frame->height < minHeight) continue;
        result.push_back({*owner, *frame, windowNumber(entry)});
    }
    return result;
}

std::vector<Rect> visibleRegions(const FrostTargetWindow& target, const WindowList& windowList) {
    const auto place = targetPlace(target, windowList);
    if (place == windowList.end()) return {};
    std::vector<Rect> regions{target.frame};
    // The list runs front-most first, so only entries before the target's place can cover it; the
    // loop stops short of the target itself.
    for (auto entry = windowList.begin(); entry != place; ++entry) {
        const auto occluder = seenFrame(*entry);
        if (!occluder) continue;
        std::vector<Rect> pieces;
        for (const Rect& region : regions) subtract(region, *occluder, pieces);
        // Slivers go after each occluder, so later ones need not cut them again, and a target with
        // nothing else left counts as covered at once.
        std::erase_if(pieces, isSliver);
        if (pieces.empty()) return {};
        regions = std::move(pieces);
    }
    return regions;
}

Rect appKitFrame(const Rect& rect, double primaryHeight) {
    const Rect standard = rect.standardized();
    // The lower edge becomes the origin because y changes direction: with a primary height of 900,
    // y 100 and height 200 give 900 - 300 = 600.
    return {standard.x, primaryHeight - standard.maxY(), standard.width, standard.height};
}

Rect pillFrame(const Rect& rect, RectSize size, const std::optional<Rect>& visibleFrame) {
    double x = rect.midX() - size.width / 2;
    double y = rect.minY() + kPillLift;
    if (visibleFrame) {
        // The order decides which edge wins: in a frame from 0 to 100, a pill 90 wide is first
        // moved to at least 8, then back to 100 - 90 - 8 = 2.
        x = std::max(x, visibleFrame->minX() + kPillInset);
        x = std::min(x, visibleFrame->maxX() - size.width - kPillInset);
        y = std::max(y, visibleFrame->minY() + kPillInset);
        y = std::min(y, visibleFrame->maxY() - size.height - kPillInset);
    }
    return {x, y, size.width, size.height};
}

} // namespace qvn::FrostGeometry
