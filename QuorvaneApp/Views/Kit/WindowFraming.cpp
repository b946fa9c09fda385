/*
 * Gets the frame's thickness by subtracting the content's edges from the frame's.
 */
#include "QuorvaneApp/Views/Kit/WindowFraming.hpp"

#include <QRect>
#include <QWidget>

namespace qvn {

FrameMargins qtFrameMargins(const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect content = window.geometry();
    // QRect's right() and bottom() lie one pixel inside the true edge, but on both rectangles, so
    // the difference is exact.
    const FrameMargins margins{double(content.left() - frame.left()), double(content.top() - frame.top()),
                               double(frame.right() - content.right()), double(frame.bottom() - content.bottom())};
    // One negative side discards all four.
    const bool sound = margins.left >= 0 && margins.top >= 0 && margins.right >= 0 && margins.bottom >= 0;
    return sound ? margins : FrameMargins{};
}

} // namespace qvn
