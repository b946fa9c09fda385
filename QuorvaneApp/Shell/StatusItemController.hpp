#pragma once
// The status item and what hangs from it: its look and the menu a tray
// shows by itself, kept up with the session, the configuration and the
// frozen apps; the menu of a right click; the popover of a left click,
// placed beside the item; the user notifications it shows.
// Main thread only.

#include "QuorvaneApp/Shell/MenuCommands.hpp"
#include "QuorvaneApp/Shell/Popover.hpp"
#include "QuorvaneApp/Shell/ShellActions.hpp"
#include "QuorvaneApp/Shell/StatusItem.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/StatusItemLook.hpp"
#include "QuorvaneApp/State/StatusMenuModel.hpp"
#include "QVNCore/Async/Lifetime.hpp"

#include <QPixmap>
#include <QPoint>
#include <QString>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qvn {

class StatusItemController {
public:
    // The state, the commands and the shell outlive the controller.
    // `resourcesFolder` holds the mascot's pictures; `preferTray` as
    // StatusItem::make takes it.
    StatusItemController(AppState& state, std::optional<std::filesystem::path> resourcesFolder, bool preferTray,
                         MenuCommands& commands, ShellActions& shell);
    StatusItemController(const StatusItemController&) = delete;
    StatusItemController& operator=(const StatusItemController&) = delete;

    void update();
    void showMenu(QPoint at);
    void togglePopover();
    void dismissPopover();
    void showMessage(const QString& title, const QString& body);
    Popover* popover() { return popover_.get(); }

private:
    std::vector<StatusMenuEntry> menuEntries() const;
    std::function<void(const StatusMenuEntry&)> performer();
    void placePopover();
    // Loaded once each: the look is updated every second of a countdown.
    const QPixmap& picture(StatusPicture picture);

    AppState& state_;
    const std::optional<std::filesystem::path> resourcesFolder_;
    MenuCommands& commands_;
    ShellActions& shell_;
    std::unique_ptr<StatusItem> item_;
    std::map<StatusPicture, QPixmap> pictures_;
    // What the item shows now: the session and the configuration both ask
    // for an update each second of a countdown, and the second is the same.
    std::optional<StatusItemLook> shown_;
    std::unique_ptr<Popover> popover_;
    Lifetime lifetime_;
};

} // namespace qvn
