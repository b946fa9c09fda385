#pragma once
// What the window manager says of a window's frame, read from the X server:
// Qt learns of a frame only with the window's next move or resize. Empty
// where there is no X server to ask; Qt's own reading serves then.

#include "QuorvaneApp/State/DashboardGeometry.hpp"
#include "QuorvaneApp/State/Frost/FrostWorkspace.hpp"

#include <functional>
#include <optional>

class QWidget;

namespace qvn {

struct WindowFraming {
    // The frame it has put around the window; none while the window does
    // not show in it.
    std::function<std::optional<FrameMargins>(QWidget& window)> extents;
    // `framed` runs each time it frames the window anew and each time the
    // window comes to show.
    std::function<FrostObserver(QWidget& window, std::function<void()> framed)> watch;
    // Where the window itself is on the screen and its size; none while it
    // does not show.
    std::function<std::optional<WindowBounds>(QWidget& window)> place;
};

// Qt's reading of the frame around `window`, as of its last move or resize;
// none (zero margins) where that reading cannot be a frame. Qt measures the
// window manager's frame window, which may still be a few pixels wide while
// the manager frames a window shown again.
FrameMargins qtFrameMargins(const QWidget& window);

} // namespace qvn
