#pragma once
// What the ice windows and the pill share on X11: override-redirect, so no
// window manager places, frames, focuses or binds them to a desktop, above
// ordinary windows, shown without taking the focus, translucent where a
// compositor runs, and kept when closed (their group owns them). A window
// with `shape` empty shows nothing.

class QRegion;
class QWidget;

namespace qvn {

void setOverlayWindowFlags(QWidget& window, bool takesInput);
void setOverlayShape(QWidget& window, const QRegion& shape);

} // namespace qvn
