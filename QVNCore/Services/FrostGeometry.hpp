#pragma once
// The window-free arithmetic of the frost overlay: which window-list entries
// are windows to cover, which parts of a window no window in front hides,
// how a window-list rectangle becomes a screen rectangle, and where the
// Unfreeze pill goes. Pure functions of their arguments.
//
// Window-list coordinates start at the top-left corner of the primary
// display with y growing downward; screen (AppKit) coordinates start at its
// bottom-left corner with y growing upward.

#include "QVNCore/Services/Rect.hpp"
#include "platform/PropertyList.hpp"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace qvn {

// The entry keys of the window list.
inline constexpr const char* kWindowOwnerPID = "kCGWindowOwnerPID";
inline constexpr const char* kWindowLayer = "kCGWindowLayer";
inline constexpr const char* kWindowAlpha = "kCGWindowAlpha";
inline constexpr const char* kWindowBounds = "kCGWindowBounds";
inline constexpr const char* kWindowNumber = "kCGWindowNumber";

struct FrostTargetWindow {
    pid_t ownerPID = 0;
    Rect frame;                // window-list coordinates
    std::int64_t windowID = 0; // 0 when the entry had no number
    bool operator==(const FrostTargetWindow&) const = default;
};

// The window server's list of windows, front-most first.
using WindowList = std::vector<platform::PropertyList::Dictionary>;

namespace FrostGeometry {

// In list order, the normal (layer 0), not nearly transparent windows of
// `pids` that are at least `minWidth` by `minHeight` points.
std::vector<FrostTargetWindow> targets(const WindowList& windowList, const std::set<pid_t>& pids, double minWidth,
                                       double minHeight);

// The parts of the target's frame that no normal, not nearly transparent
// window in front of it covers, whoever owns that window. Strips of half a
// point or less are dropped. Empty when the target is not in the list or is
// covered completely. A target without a window number is found by owner
// and exact frame.
std::vector<Rect> visibleRegions(const FrostTargetWindow& target, const WindowList& windowList);

Rect appKitFrame(const Rect& rect, double primaryHeight);

// Centred 14 points above the bottom of `rect`; with a visible frame, kept
// at least 8 points inside each of its edges, the top and right edges
// winning when the frame is too small for both. All in screen coordinates.
Rect pillFrame(const Rect& rect, RectSize size, const std::optional<Rect>& visibleFrame);

} // namespace FrostGeometry

} // namespace qvn
