#pragma once
// Keeps a window's open modal dialogs (its sheets and confirmations) in
// front of it, with the keyboard. A window manager keeps a dialog above the
// window it belongs to; without one nothing does, and raising or activating
// the window buries its dialogs under it. So every raise of the window
// raises its dialogs again, oldest first, and every activation of the
// window passes the keyboard on to the newest.

#include <QObject>

class QEvent;
class QWidget;

namespace qvn {

class SheetStacking final : public QObject {
public:
    // Follows `window`, a top-level widget, until either goes.
    explicit SheetStacking(QWidget& window);

    // Raises the open dialogs; `activate` also gives the newest the keyboard.
    void bringToFront(bool activate);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
};

} // namespace qvn
