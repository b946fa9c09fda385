/*
 * Keeps the status item in step with the app's state and answers its clicks. The constructor hands
 * the item its callbacks and runs a first update(); later calls read the session, configuration
 * and frozen names afresh and pass on the menu, and the look when it differs from the last one
 * set. A left click goes to togglePopover(), which builds the popover on first use, then sizes,
 * places and shows it. A right click builds a throwaway menu from the same entries as the tray's
 * own, and both menus run a chosen entry through performer().
 */
#include "QuorvaneApp/Shell/StatusItemController.hpp"

#include "QuorvaneApp/Shell/StatusMenu.hpp"
#include "QuorvaneApp/Shell/StatusPictures.hpp"
#include "QuorvaneApp/State/PopoverPlacement.hpp"
#include "QuorvaneApp/State/PopoverSize.hpp"
#include "QuorvaneApp/Views/Kit/RectBounds.hpp"
#include "QuorvaneApp/Views/Popover/PopoverView.hpp"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>

#include <utility>

namespace qvn {

StatusItemController::StatusItemController(AppState& state, std::optional<std::filesystem::path> resourcesFolder,
                                           bool preferTray, MenuCommands& commands, ShellActions& shell)
    : state_(state), resourcesFolder_(std::move(resourcesFolder)), commands_(commands), shell_(shell) {
    StatusItem::Actions actions;
    // The clicks capture a bare `this`, as the item they are handed to is owned by the controller;
    // menu choices go through performer() because a menu can outlive it.
    actions.leftClick = [this] { togglePopover(); };
    actions.rightClick = [this](QPoint at) { showMenu(at); };
    actions.choose = performer();
    item_ = StatusItem::make(std::move(actions), preferTray);
    update();
}

void StatusItemController::update() {
    item_->setMenu(menuEntries());
    const SessionControl& session = state_.session();
    const StatusItemLook look = statusItemLook(session.snapshot().value(), session.statusTitle(),
                                               state_.workload().frozenNames().value(), state_.context().appDisplayName());
    // The menu is passed on before this check, since it can change while the look stays the same.
    // An empty shown_ equals no look, so the first update sets one.
    if (look == shown_) return;
    item_->setLook(look, picture(look.picture));
    shown_ = look;
}

const QPixmap& StatusItemController::picture(StatusPicture picture) {
    // Adding to a std::map moves none of its elements, so the reference handed out stays good
    // while further pictures are loaded.
    auto found = pictures_.find(picture);
    if (found == pictures_.end()) found = pictures_.emplace(picture, statusPicture(picture, resourcesFolder_)).first;
    return found->second;
}

void StatusItemController::showMenu(QPoint at) {
    auto* menu = new QMenu;
    menu->setObjectName("statusMenu");
    // popup() returns at once and nothing here keeps the pointer, so the menu has to delete itself
    // on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillStatusMenu(*menu, menuEntries(), performer());
    menu->popup(at);
}

std::vector<StatusMenuEntry> StatusItemController::menuEntries() const {
    const SessionControl& session = state_.session();
    return statusMenuEntries(session.snapshot().value(), session.config().value(), session.statusTitle(),
                             state_.workload().frozenNames().value());
}

// A menu built on a right click is deleted only once it has closed, which
// may be after the controller.
std::function<void(const StatusMenuEntry&)> StatusItemController::performer() {
    // Holds a reference that lapses with the controller, not `this`; an entry chosen after that
    // does nothing.
    return [self = lifetime_.ref(*this)](const StatusMenuEntry& entry) {
        if (const auto controller = self.lock()) controller->commands_.perform(entry);
    };
}

void StatusItemController::togglePopover() {
    if (popover_ && popover_->isVisible()) {
        popover_->dismiss();
        return;
    }
    // The press that just closed it was on the item: that click only closes.
    if (popover_ && popover_->justClosedFromOutside()) return;
    if (!popover_) {
        // A right click on the item while the popover is shown: its press
        // closed the popover and reaches the item no more, yet asks for the
        // menu.
        popover_ = std::make_unique<Popover>(
            new PopoverView(state_.session(), state_.workload(), popoverPresets(), [this] { shell_.requestQuit(); }),
            [this](QPoint at) {
                if (item_->covers(at)) showMenu(at);
            });
    }
    // The content's height as it is now, within what the screen leaves.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a screen there is no height to pass on, and popoverSize() gets none instead of a
    // zero.
    const std::optional<double> screenHeight =
        screen ? std::optional<double>(screen->availableGeometry().height()) : std::nullopt;
    const PopoverSize size = popoverSize(popover_->sizeHint().height(), screenHeight);
    // The size is fixed before placing, since placePopover() reads the popover's width and height,
    // and placing comes before show() so that it opens where it belongs.
    popover_->setFixedSize(static_cast<int>(size.width), static_cast<int>(size.height));
    placePopover();
    popover_->show();
}

void StatusItemController::dismissPopover() {
    if (popover_) popover_->dismiss();
}

void StatusItemController::placePopover() {
    const QRect anchor = item_->anchor();
    // No screen is found when the item's centre lies outside them all; the primary screen then
    // stands in.
    const QScreen* screen = QGuiApplication::screenAt(anchor.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    // QRect::bottom() is the last row inside the rectangle: an anchor at top 0 and 24 high ends at
    // 23, so the popover starts at 24.
    if (!screen) return popover_->move(anchor.left(), anchor.bottom() + 1);
    const WindowBounds frame =
        popoverFrame(toBounds(anchor), popover_->width(), popover_->height(), toBounds(screen->availableGeometry()));
    popover_->move(static_cast<int>(frame.x), static_cast<int>(frame.y));
}

void StatusItemController::showMessage(const QString& title, const QString& body) { item_->showMessage(title, body); }

} // namespace qvn
