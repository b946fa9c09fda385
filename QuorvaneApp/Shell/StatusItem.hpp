#pragma once
// The app's presence at the top of the screen: a tray icon where a tray
// host runs, else a small frameless strip that stays on top at the top
// right of the primary screen (plain Xvfb, offscreen). Window managers
// treat the strip as a panel, on every desktop, that the user can neither
// minimise nor move. Both show the same look and react alike: a left click
// and a right click, each on release.

#include "QuorvaneApp/State/StatusItemLook.hpp"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace qvn {

class StatusItem {
public:
    struct Actions {
        std::function<void()> leftClick;
        // At the pointer's place on the screen.
        std::function<void(QPoint)> rightClick;
    };

    // Puts a window not yet mapped on every desktop.
    using DesktopMark = std::function<void(QWidget&)>;

    virtual ~StatusItem() = default;

    virtual void setLook(const StatusItemLook& look, const QPixmap& picture) = 0;
    // Where the item is on the screen, for placing the popover under it.
    virtual QRect anchor() const = 0;
    // A user notification, where the item can show one.
    virtual void showMessage(const QString& title, const QString& body) = 0;

    // The tray icon when a tray host exists and `preferTray`, else the
    // strip, marked with `markAllDesktops` where there are desktops.
    static std::unique_ptr<StatusItem> make(Actions actions, bool preferTray = true,
                                            const DesktopMark& markAllDesktops = {});
};

} // namespace qvn
