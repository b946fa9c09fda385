#pragma once
// The app's tile in the Dock: the badge counts the frozen apps, the icon
// follows the chosen variant, the menu offers to unfreeze them, and a click
// on the tile shows the dashboard. Main thread only.

#include "QuorvaneApp/Shell/Dock.hpp"
#include "QuorvaneApp/Shell/MenuCommands.hpp"
#include "QuorvaneApp/Shell/ShellActions.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QVNCore/Async/Lifetime.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace qvn {

class DockController {
public:
    // The state, the commands and the shell outlive the controller. The
    // Dock's Qt form when `makeDock` is empty.
    DockController(AppState& state, std::optional<std::filesystem::path> resourcesFolder, const Dock::Factory& makeDock,
                   MenuCommands& commands, ShellActions& shell);
    DockController(const DockController&) = delete;
    DockController& operator=(const DockController&) = delete;

    // The Dock asks for its menu: nothing while no app is frozen.
    std::vector<StatusMenuEntry> menu() const;
    void updateBadge(std::size_t count);
    // Loads the variant's icon unless it is the one applied; a missing or
    // unreadable file changes nothing and is tried again next time.
    void applyIconVariant(AppIconVariant variant);
    std::optional<AppIconVariant> appliedIconVariant() const { return appliedIconVariant_; }

private:
    AppState& state_;
    const std::optional<std::filesystem::path> resourcesFolder_;
    MenuCommands& commands_;
    ShellActions& shell_;
    std::unique_ptr<Dock> dock_;
    std::optional<AppIconVariant> appliedIconVariant_;
    Lifetime lifetime_;
};

} // namespace qvn
