#include "QuorvaneApp/Views/Frost/OverlayWindowFlags.hpp"

#include <QRegion>
#include <QWidget>

namespace qvn {

void setOverlayWindowFlags(QWidget& window, bool takesInput) {
    Qt::WindowFlags flags = Qt::Window | Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint |
                            Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus;
    if (!takesInput) flags |= Qt::WindowTransparentForInput;
    window.setWindowFlags(flags);
    window.setAttribute(Qt::WA_ShowWithoutActivating);
    window.setAttribute(Qt::WA_TranslucentBackground);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.setFocusPolicy(Qt::NoFocus);
}

void setOverlayShape(QWidget& window, const QRegion& shape) {
    // An empty mask would mean "no mask", the whole window: one pixel
    // outside it shows nothing instead.
    window.setMask(shape.isEmpty() ? QRegion(-1, -1, 1, 1) : shape);
}

} // namespace qvn
