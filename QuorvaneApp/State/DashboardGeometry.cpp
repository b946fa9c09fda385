/*
 * Computes window frames from values alone, for restoring a saved frame and for one zoom step.
 * Both take the margins off to compare or scale the content, and both end in keptOn, which moves
 * the whole frame onto the screen.
 */
#include "QuorvaneApp/State/DashboardGeometry.hpp"

#include <algorithm>

namespace qvn {
namespace {

constexpr double kZoomScreenMargin = 40;
constexpr WindowBounds kFallbackScreen{0, 0, 1440, 900};

// The comparisons are strict, so frames that only share an edge do not meet: one starting at x
// 1440 misses a screen spanning 0 to 1440.
bool meet(const WindowBounds& a, const WindowBounds& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

double marginsWidth(FrameMargins margins) { return margins.left + margins.right; }
double marginsHeight(FrameMargins margins) { return margins.top + margins.bottom; }

// A frame of the given size at (x, y), moved in so that it lies inside the
// screen where it fits; the screen's far edge wins where it does not.
WindowBounds keptOn(const WindowBounds& screen, double x, double y, double width, double height) {
    // The far edge is applied last and so wins: a width of 1500 on a screen from 0 to 1440 gives x
    // = -60.
    x = std::min(std::max(x, screen.x), screen.x + screen.width - width);
    y = std::min(std::max(y, screen.y), screen.y + screen.height - height);
    return {x, y, width, height};
}

} // namespace

std::optional<WindowBounds> restoredDashboardFrame(const AppConfig& config, const std::vector<WindowBounds>& screens,
                                                   FrameMargins margins, ViewportSize minimumContent) {
    if (!config.restoreWindow || !config.windowBounds) return std::nullopt;
    const WindowBounds& saved = *config.windowBounds;
    if (saved.width - marginsWidth(margins) < minimumContent.width ||
        saved.height - marginsHeight(margins) < minimumContent.height) {
        return std::nullopt;
    }
    const auto screen = std::find_if(screens.begin(), screens.end(), [&](const WindowBounds& visible) {
        return meet(visible, saved);
    });
    if (screen == screens.end()) return std::nullopt;
    // The size is cut to the screen first, so keptOn can always fit it. A frame 1000 wide saved at
    // x 1300 on a 1440 screen moves to x 440.
    return keptOn(*screen, saved.x, saved.y, std::min(screen->width, saved.width),
                  std::min(screen->height, saved.height));
}

WindowBounds zoomedDashboardFrame(const WindowBounds& frame, FrameMargins margins, ViewportSize minimumContent,
                                  std::optional<WindowBounds> screen, double factor) {
    const WindowBounds visible = screen.value_or(kFallbackScreen);
    // The outer max keeps the upper limit from falling below the minimum on a small screen; the
    // frame may then be larger than the screen.
    const ViewportSize largest{
        std::max(visible.width - marginsWidth(margins) - kZoomScreenMargin, minimumContent.width),
        std::max(visible.height - marginsHeight(margins) - kZoomScreenMargin, minimumContent.height)};
    const ViewportSize content{frame.width - marginsWidth(margins), frame.height - marginsHeight(margins)};
    const ViewportSize target = DashboardZoom::scaled(content, factor, minimumContent, largest);
    const double width = target.width + marginsWidth(margins);
    const double height = target.height + marginsHeight(margins);
    const double centreX = frame.x + frame.width / 2;
    const double centreY = frame.y + frame.height / 2;
    // A frame 1000 wide at x 100 has its centre at 600; grown to 1100 it starts at x 50, before
    // keptOn.
    return keptOn(visible, centreX - width / 2, centreY - height / 2, width, height);
}

} // namespace qvn
