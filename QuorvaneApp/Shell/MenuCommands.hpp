#pragma once
// What an entry of the status menu or of the Dock's menu does. Each entry
// starts its work and returns at once; an unfreeze holds these commands
// weakly. Main thread only.

#include "QuorvaneApp/Shell/ShellActions.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/StatusMenuModel.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Task.hpp"

#include <memory>
#include <optional>
#include <string>

namespace qvn {

class MenuCommands {
public:
    // The state and the shell outlive these commands.
    MenuCommands(MainExecutor& executor, std::shared_ptr<AppState> state, ShellActions& shell);
    MenuCommands(const MenuCommands&) = delete;
    MenuCommands& operator=(const MenuCommands&) = delete;

    void perform(const StatusMenuEntry& entry);

private:
    // Unfreezes `name`, or everything without one, while these commands live.
    static Task<void> unfreezeRun(LifetimeRef<MenuCommands> self, std::optional<std::string> name);

    MainExecutor& executor_;
    const std::shared_ptr<AppState> state_;
    ShellActions& shell_;
    Lifetime lifetime_;
};

} // namespace qvn
