/*
 * Joins the Dock to the app in both directions. A badge count or an icon variant is pushed to the
 * tile and followed by a redraw, while the Dock's requests go out to the menu commands and the
 * shell.
 */
#include "QuorvaneApp/Shell/DockController.hpp"

#include "QuorvaneApp/State/DockModel.hpp"

#include <QImage>
#include <QString>

#include <utility>

namespace qvn {

DockController::DockController(AppState& state, std::optional<std::filesystem::path> resourcesFolder,
                               const Dock::Factory& makeDock, MenuCommands& commands, ShellActions& shell)
    : state_(state), resourcesFolder_(std::move(resourcesFolder)), commands_(commands), shell_(shell) {
    Dock::Requests requests;
    // Each of the three callbacks takes a weak reference and locks it per call, so one that
    // outlives the controller yields an empty menu or does nothing.
    requests.menu = [self = lifetime_.ref(*this)] {
        const auto controller = self.lock();
        return controller ? controller->menu() : std::vector<StatusMenuEntry>{};
    };
    requests.perform = [self = lifetime_.ref(*this)](const StatusMenuEntry& entry) {
        if (const auto controller = self.lock()) controller->commands_.perform(entry);
    };
    // A click on the tile: the dashboard, activated.
    requests.reopen = [self = lifetime_.ref(*this)] {
        if (const auto controller = self.lock()) controller->shell_.showDashboard();
    };
    dock_ = makeDock ? makeDock(std::move(requests)) : Dock::makeQt(std::move(requests));
}

std::vector<StatusMenuEntry> DockController::menu() const {
    return dockMenuEntries(state_.workload().frozenNames().value());
}

void DockController::updateBadge(std::size_t count) {
    dock_->setBadgeLabel(dockBadgeText(count));
    dock_->redraw();
}

void DockController::applyIconVariant(AppIconVariant variant) {
    if (!resourcesFolder_ || appliedIconVariant_ == variant) return;
    QImage icon;
    if (!icon.load(QString::fromStdString(appIconFile(*resourcesFolder_, variant).string()))) return;
    // Set only once the file has loaded: set earlier, a failed load would count as applied and the
    // check above would block the next try.
    appliedIconVariant_ = variant;
    dock_->setIcon(icon);
    dock_->redraw();
}

} // namespace qvn
