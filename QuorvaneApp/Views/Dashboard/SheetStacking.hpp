#pragma once
// Keeps a window's open modal dialogs (its sheets and confirmations) with
// it: in front of it with the keyboard, gone while it is minimised and
// back with it. A window manager keeps a dialog above the window it
// belongs to; without one nothing does, and raising or activating the
// window buries its dialogs under it. So every raise of the window raises
// its dialogs again, oldest first, and every activation of the window
// passes the keyboard on to the newest. Window managers differ on whether
// a dialog goes and comes back with its window: the dialogs are hidden and
// shown again here.

#include <QObject>
#include <QPointer>

#include <functional>
#include <vector>

class QDialog;
class QEvent;
class QWidget;

namespace qvn {

class SheetStacking final : public QObject {
public:
    // Follows `window`, a top-level widget with its native window made,
    // until either goes. `onScreen` runs each time the window comes on
    // screen: shown, and taken on by the window manager where one runs.
    SheetStacking(QWidget& window, std::function<void()> onScreen);

    // Raises the open dialogs; `activate` also gives the newest the keyboard.
    void bringToFront(bool activate);
    bool windowOnScreen() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QDialog*> openDialogs() const;
    void followMinimised();

    QWidget& window_;
    std::function<void()> onScreen_;
    // Hidden while the window is minimised.
    std::vector<QPointer<QDialog>> hidden_;
};

} // namespace qvn
