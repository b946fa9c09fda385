#pragma once
// The app's dark look: the Fusion style with a palette from the kit's
// colours and the rounded font. The app and the snapshot tool both call it
// once, before any widget exists.

class QApplication;

namespace qvn {

void applyAppLook(QApplication& application);

} // namespace qvn
