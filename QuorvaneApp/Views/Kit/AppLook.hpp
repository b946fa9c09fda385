#pragma once
// The app's dark look: the Fusion style with a palette from the kit's
// colours, the rounded font and the focus mark. The app and the snapshot tool both call it
// once, before any widget exists.

class QApplication;
class QStyle;

namespace qvn {

void applyAppLook(QApplication& application);

// The style of that look: Fusion, whose buttons take the keyboard focus
// from Tab only, never from a click, as push buttons do on the desktop the
// app was designed for. A button reads it once, when it is made. The
// application owns it once it is set.
QStyle* appStyle();

} // namespace qvn
