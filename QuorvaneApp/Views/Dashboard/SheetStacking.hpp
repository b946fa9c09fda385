#pragma once
// Keeps a window's open modal dialogs (its sheets and confirmations) with
// it: in front of it with the keyboard, gone while it is minimised and
// back with it. A window manager keeps a dialog above the window it
// belongs to; without one nothing does, and raising or activating the
// window buries its dialogs under it. So every raise of the window raises
// its dialogs again, oldest first, and every activation of the window
// passes the keyboard on to the newest. Window managers differ on whether
// a dialog goes and comes back with its window: the dialogs are hidden and
// shown again here. Some (openbox) minimise a dialog's whole group, its
// window first, whichever of them a client asked for: a sheet asked to go
// on its own brings its window back, in whatever order the request and
// the window manager's changes arrive, and sheets left minimised come back
// with the window.

#include <QObject>
#include <QPointer>
#include <QtGui/qwindowdefs.h>

#include <chrono>
#include <functional>
#include <optional>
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
    // A client asked the window manager to minimise `window`.
    void minimiseAsked(WId window);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::vector<QDialog*> openDialogs() const;
    void followMinimised();
    // The latest request named one of the dialogs, a moment ago.
    bool dialogAskedAlone() const;

    QWidget& window_;
    std::function<void()> onScreen_;
    // Hidden while the window is minimised.
    std::vector<QPointer<QDialog>> hidden_;
    struct Request {
        WId window;
        std::chrono::steady_clock::time_point at;
    };
    std::optional<Request> lastAsked_;
};

} // namespace qvn
