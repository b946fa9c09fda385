#pragma once
// The app's presence at the top of the screen: a tray icon while a tray
// host runs, else a small frameless strip that stays on top at the top
// right of the primary screen (plain Xvfb, offscreen, a taskbar without a
// tray). On X11 the strip stands in whenever the tray goes away (its panel
// ended or restarted) and the icon comes back with the tray. The strip is a
// panel on every desktop that stays where it is put and reserves its band
// of the screen, whatever the window manager makes of its hints. Both show
// the same look and react alike: a left click and a right click, each on
// release. A tray that shows the icon's menu by itself (a host of
// StatusNotifierItems on the session bus, which reads the menu the icon
// exports and tells the app of nothing) gets the menu kept beside the icon.

#include "QuorvaneApp/State/StatusItemLook.hpp"
#include "QuorvaneApp/State/StatusMenuModel.hpp"

#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace qvn {

class StatusItem {
public:
    struct Actions {
        std::function<void()> leftClick;
        // At the pointer's place on the screen.
        std::function<void(QPoint)> rightClick;
        // An entry chosen in the menu a tray shows by itself.
        std::function<void(const StatusMenuEntry&)> choose;
    };

    virtual ~StatusItem() = default;

    virtual void setLook(const StatusItemLook& look, const QPixmap& picture) = 0;
    // The status menu as it is now, for a tray that shows it by itself; a
    // right click on the strip builds its own.
    virtual void setMenu(const std::vector<StatusMenuEntry>& entries) = 0;
    // Where the item's picture is on the screen, for placing the popover
    // beside it.
    virtual QRect anchor() const = 0;
    // Whether `at`, a place on the screen, is on the item.
    virtual bool covers(QPoint at) const = 0;
    // A user notification, where the item can show one.
    virtual void showMessage(const QString& title, const QString& body) = 0;

    // The tray icon while a tray host runs and `preferTray`, the strip
    // otherwise.
    static std::unique_ptr<StatusItem> make(Actions actions, bool preferTray = true);
};

} // namespace qvn
