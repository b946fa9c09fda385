/*
 * Lays one ice view over the whole window and copies the view's shape to the window whenever the
 * view reports a change.
 */
#include "QuorvaneApp/Views/Frost/FrostWindow.hpp"

#include "QuorvaneApp/Views/Frost/OverlayWindowFlags.hpp"

namespace qvn {

FrostWindow::FrostWindow(const QRect& frame, FrostEffect effect, bool compositing)
    : view_(new FrostIceView(effect, compositing, this)) {
    setOverlayWindowFlags(*this, false);
    // Set before the view gets its geometry, so a shape change caused by that sizing already
    // reaches the window.
    view_->setShapeChanged([this] { setOverlayShape(*this, view_->shape()); });
    setGeometry(frame);
    view_->setGeometry(QRect(QPoint(), frame.size()));
}

} // namespace qvn
