/*
 * Turns a chosen menu entry into work on the session, the files, the workload or the shell. Work
 * that takes time is a task spawned on the main executor, so the menu's caller is not held up; the
 * rest is a plain call made on the spot.
 */
#include "QuorvaneApp/Shell/MenuCommands.hpp"

#include "QuorvaneApp/State/Files/FileHandOff.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <utility>

namespace qvn {

MenuCommands::MenuCommands(MainExecutor& executor, std::shared_ptr<AppState> state, ShellActions& shell)
    : executor_(executor), state_(std::move(state)), shell_(shell) {}

void MenuCommands::perform(const StatusMenuEntry& entry) {
    switch (entry.action) {
    case StatusMenuAction::none:
        break;
    case StatusMenuAction::startPreset:
        spawn(executor_, state_->session().start(entry.seconds));
        break;
    case StatusMenuAction::startForever:
        spawn(executor_, state_->session().startForever());
        break;
    case StatusMenuAction::restoreSleep:
        spawn(executor_, state_->session().restoreSleep());
        break;
    case StatusMenuAction::toggleDisplay:
        // The new value is the opposite of the configuration as it stands at the click, not of
        // what the menu showed when it was built.
        state_->session().setKeepDisplayAwake(!state_->session().config().value().keepDisplayAwake);
        break;
    case StatusMenuAction::copyClipboardPaths:
        copyClipboardPaths(state_->context());
        break;
    case StatusMenuAction::pickFilesAndCopy:
        // Held weakly through the state while the panel is open.
        spawn(executor_, pickFilesAndCopy(std::shared_ptr<AppContext>(state_, &state_->context())));
        break;
    case StatusMenuAction::showDashboard:
        shell_.showDashboard();
        break;
    case StatusMenuAction::checkForUpdates:
        shell_.checkForUpdates();
        break;
    case StatusMenuAction::quit:
        shell_.requestQuit();
        break;
    case StatusMenuAction::unfreezeFromDock:
        // An entry without a name is ignored here; passed on, the missing name would mean
        // unfreezing everything.
        if (entry.representedName) spawn(executor_, unfreezeRun(lifetime_.ref(*this), *entry.representedName));
        break;
    case StatusMenuAction::unfreezeAllFromDock:
        spawn(executor_, unfreezeRun(lifetime_.ref(*this), std::nullopt));
        break;
    }
}

// Static, with its arguments taken by value, so that the coroutine keeps its own weak reference
// and name and needs no live object to run in.
Task<void> MenuCommands::unfreezeRun(LifetimeRef<MenuCommands> self, std::optional<std::string> name) {
    Task<void> resume;
    {
        // The lock lasts only for this block: it covers the making of the task and is released
        // before the wait below, so a long unfreeze does not hold on to the commands.
        const auto commands = self.lock();
        if (!commands) co_return;
        WorkloadControl& workload = commands->state_->workload();
        if (name) {
            resume = workload.unfreeze(std::move(*name));
        } else {
            resume = workload.unfreezeAll();
        }
    }
    co_await std::move(resume);
}

} // namespace qvn
