// The Focus controller's mode changes, the vault and the restore, with the
// waits they need: the running instances quitting and the Launch Services
// tool. Each operation holds the controller through its lifetime and takes
// it again after every wait.

#include "QuorvaneApp/State/FocusController.hpp"

#include "QuorvaneApp/State/Focus/AppIconLocator.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"
#include "platform/Spawn.hpp"

#include <fcntl.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

namespace qvn {
namespace {

// Starts the tool with its output on the null device and gives it ten
// seconds; what it says and how it ends are not read.
void runToolBriefly(const std::string& executable, const std::vector<std::string>& arguments) {
    // Opened for writing only and shared by both output streams below; the descriptor is closed
    // when this function returns.
    const platform::FileDescriptor devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    // Without the null device the tool is not run at all, so its output can never land in the
    // app's own streams.
    if (!devNull.isOpen()) return;
    pid_t child = -1;
    try {
        platform::SpawnRequest request{executable, arguments, {}};
        request.stdoutFd = devNull.get();
        request.stderrFd = devNull.get();
        child = platform::spawnProcess(request);
    } catch (const platform::SpawnError&) {
        // A tool that cannot be started is treated like one that ran and failed: the caller learns
        // nothing and carries on.
        return;
    }
    // The steady clock keeps the ten seconds right when the system time is changed. The loop
    // blocks its thread between checks, so this function must not run on the main executor.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (platform::exitIfEnded(child)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    // Asked to end, then made to, so that no child is left behind.
    ::kill(child, SIGTERM);
    // Ten checks 100 milliseconds apart give the tool about one second to act on SIGTERM before it
    // is killed.
    for (int check = 0; check < 10; ++check) {
        if (platform::exitIfEnded(child)) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(child, SIGKILL);
    // SIGKILL cannot be caught or ignored, so this wait does not depend on the tool's cooperation.
    platform::waitForExit(child);
}

} // namespace

// The coroutine behind this is static and takes its arguments by value, so its frame refers to no
// controller and no caller's string that could be gone after a wait.
Task<void> FocusController::setMode(std::string bundleId, std::string name, std::string path, FocusAppMode mode) {
    return setModeFor(lifetime_.ref(*this), std::move(bundleId), std::move(name), std::move(path), mode);
}

Task<void> FocusController::setModeFor(Self self, std::string bundleId, std::string name, std::string path,
                                       FocusAppMode mode) {
    // Declared outside the block so that the pin taken below is released before the vault task is
    // awaited; held across that wait, it would keep the controller alive.
    Task<void> vaulting;
    if (const auto live = self.lock()) {
        FocusController& focus = *live;
        FocusConfig& rules = focus.shield.config;
        if (focus.isBusy) co_return;
        if (focus.isOwn(bundleId)) {
            focus.lastError = "Quorvane cannot block or vault itself.";
            focus.publish();
            co_return;
        }
        // Must come before the rule edits below: they take the app out of vaultedBundleIds, which
        // would be wrong while its bundle still lies in the vault.
        if (focus.cachedEntry(bundleId) != nullptr) {
            focus.lastError = name + " is in the vault. Restore it instead.";
            focus.publish();
            co_return;
        }
        if (mode == FocusAppMode::vault) {
            vaulting = vaultFor(self, focus.executor_, bundleId, name, path);
        } else {
            // Read before the sets change, because the steps on running instances depend on the
            // change and not on the new mode alone. From Hide to Block, wasBlocked is false, so
            // enforceRunning runs; choosing Block again finds it true and touches no running app.
            const bool wasHidden = rules.hiddenBundleIds.contains(bundleId);
            const bool wasBlocked = rules.blockedBundleIds.contains(bundleId);
            rules.vaultedBundleIds.erase(bundleId);
            if (mode == FocusAppMode::hide) rules.hiddenBundleIds.insert(bundleId);
            else rules.hiddenBundleIds.erase(bundleId);
            if (mode == FocusAppMode::block) rules.blockedBundleIds.insert(bundleId);
            else rules.blockedBundleIds.erase(bundleId);
            // Cleared before the save, since a failed save sets lastError and that message has to
            // reach the publish.
            focus.lastError.reset();
            focus.saveAndPublish();
            if (mode == FocusAppMode::hide && !wasHidden) focus.hideRunning(bundleId);
            if (mode == FocusAppMode::block && !wasBlocked) focus.enforceRunning(bundleId);
            if (mode == FocusAppMode::off && (wasHidden || wasBlocked)) focus.giveBackRunning(bundleId);
            co_return;
        }
    }
    // The task is empty when the controller was already gone, and an empty task must not be
    // awaited.
    if (vaulting.valid()) co_await std::move(vaulting);
}

// Checks and marks the controller busy, asks the app to quit, waits, moves the bundle, then
// records the result. Once isBusy is set, every path on which the controller still lives has to
// reach endOperation, so later failures are collected in a string instead of returning early.
Task<void> FocusController::vaultFor(Self self, MainExecutor& executor, std::string bundleId, std::string name,
                                     std::string path) {
    platform::Workspace workspace;
    std::vector<platform::RunningApplication> quitting;
    if (const auto live = self.lock()) {
        FocusController& focus = *live;
        if (focus.vaultUnavailable) {
            focus.lastError = "Vault actions are disabled because the vault manifest could not be read.";
            focus.publish();
            co_return;
        }
        // Checked before any instance is asked to quit, so a refusal does not cost the user a
        // running app.
        try {
            focus.vault.preflightVault(bundleId, path);
        } catch (const std::exception& error) {
            focus.lastError = "Could not vault " + name + ": " + error.what();
            focus.publish();
            co_return;
        }
        // Set before the first wait; other calls can run on the main executor during it, and this
        // flag is what turns them away.
        focus.isBusy = true;
        focus.lastError.reset();
        focus.publish();
        // Copied out so that the waiting and the second look at the running apps need no
        // controller.
        workspace = focus.workspace_;
        quitting = focus.runningInstances(bundleId);
        for (const platform::RunningApplication& app : quitting) workspace.terminate(app);
    } else {
        co_return;
    }

    // Only the instances listed above are waited for. One started meanwhile is not among them,
    // which is why the running apps are looked up again afterwards.
    const bool quit = co_await waitForTermination(executor, workspace, std::move(quitting));
    std::string failure;
    if (!quit) {
        failure = name + " did not quit, so it was not vaulted.";
    } else if (std::ranges::any_of(workspace.runningApplications(bundleId),
                                   [&](const auto& app) { return !workspace.isTerminated(app); })) {
        failure = name + " was relaunched while quitting, so it was not vaulted.";
    }
    std::optional<VaultEntry> entry;
    if (failure.empty()) {
        // The vault is only touched here meanwhile: isBusy keeps every
        // other vault operation out, and the pin keeps the controller.
        const auto move = [&] {
            const auto live = self.lock();
            if (!live) return;
            try {
                entry = live->vault.vault(bundleId, name, path);
            } catch (const std::exception& error) {
                failure = "Could not vault " + name + ": " + error.what();
            }
        };
        // The lambda works on this coroutine's locals by reference; they stay valid because the
        // coroutine is suspended here until the move is done.
        co_await offMain(executor, move);
    }
    // Filled only when the move succeeded. The old path no longer holds the bundle, so Launch
    // Services is told to drop it.
    if (entry) {
        std::vector<std::string> unregister{"-u", entry->originalPath};
        co_await runLsregister(executor, std::move(unregister));
    }

    const auto live = self.lock();
    if (!live) co_return;
    FocusController& focus = *live;
    if (!failure.empty()) focus.lastError = failure;
    if (entry) {
        FocusConfig& rules = focus.shield.config;
        // Being vaulted replaces the other two modes, so the app leaves both of those sets in the
        // same save.
        rules.vaultedBundleIds.insert(bundleId);
        rules.blockedBundleIds.erase(bundleId);
        rules.hiddenBundleIds.erase(bundleId);
        focus.save();
        if (focus.onVaultChanged) focus.onVaultChanged();
    }
    focus.endOperation();
}

// Moves nothing itself. Passing the challenge starts restore, which checks isBusy and the entry
// again, since both may have changed while the challenge was open.
void FocusController::requestRestore(const std::string& bundleId) {
    if (isBusy) return;
    const VaultEntry* entry = cachedEntry(bundleId);
    if (entry == nullptr) {
        lastError = "That app is not in the vault.";
        publish();
        return;
    }
    // One challenge at a time, whichever app it belongs to; a second request for the same app is
    // refused too.
    if (challenge->openKey()) {
        lastError = "Finish the open challenge before restoring another app.";
        publish();
        return;
    }
    ChallengePresenting::Request request = makeRequest(restoreKey(bundleId), entry->name, "Restore");
    request.icon = AppIconLocator::iconFile(entry->vaultPath);
    // The callback may run long after this call, so it copies the identifier and holds the
    // controller through its lifetime.
    request.onPass = [self = lifetime_.ref(*this), bundleId] {
        if (const auto live = self.lock()) spawn(live->executor_, live->restore(bundleId));
    };
    challenge->present(std::move(request));
}

Task<void> FocusController::restore(std::string bundleId) {
    return restoreFor(lifetime_.ref(*this), executor_, std::move(bundleId));
}

Task<void> FocusController::restoreFor(Self self, MainExecutor& executor, std::string bundleId) {
    std::string name;
    if (const auto live = self.lock()) {
        FocusController& focus = *live;
        if (focus.isBusy) co_return;
        const VaultEntry* entry = focus.cachedEntry(bundleId);
        if (entry == nullptr) co_return;
        // Copied because the entry points into cachedVaultEntries, which must not be relied on
        // across the waits below.
        name = entry->name;
        focus.isBusy = true;
        focus.lastError.reset();
        focus.publish();
    } else {
        co_return;
    }

    std::optional<std::filesystem::path> location;
    std::string failure;
    const auto move = [&] {
        const auto live = self.lock();
        if (!live) return;
        try {
            location = live->vault.restore(bundleId);
        } catch (const std::exception& error) {
            failure = "Could not restore " + name + ": " + error.what();
        }
    };
    co_await offMain(executor, move);
    if (location) {
        std::vector<std::string> registration{"-f", location->string()};
        co_await runLsregister(executor, std::move(registration));
    }

    const auto live = self.lock();
    if (!live) co_return;
    FocusController& focus = *live;
    if (!failure.empty()) focus.lastError = failure;
    // Vaulting took the app out of the blocked and hidden sets, and nothing here puts it back, so
    // an earlier mode does not return with the bundle.
    if (location) {
        focus.shield.config.vaultedBundleIds.erase(bundleId);
        focus.save();
        if (focus.onVaultChanged) focus.onVaultChanged();
        // Not opening is no failure: the app is back in place.
        focus.workspace_.openApplication(*location);
    }
    focus.endOperation();
}

// Publishes last, so that the new entries and the end of the busy state arrive in one snapshot.
void FocusController::endOperation() {
    cachedVaultEntries = vault.entries();
    isBusy = false;
    publish();
}

// The pointer leads into cachedVaultEntries and is good only until that vector is next assigned,
// as endOperation does. Null means the app has no entry.
const VaultEntry* FocusController::cachedEntry(const std::string& bundleId) const {
    const auto found = std::ranges::find(cachedVaultEntries, bundleId, &VaultEntry::bundleId);
    return found == cachedVaultEntries.end() ? nullptr : &*found;
}

// With five seconds and a 100 millisecond poll this checks about fifty times. An empty list counts
// as ended, so an app that was not running causes no wait.
Task<bool> FocusController::waitForTermination(MainExecutor& executor, platform::Workspace workspace,
                                               std::vector<platform::RunningApplication> apps) {
    const auto allEnded = [&] {
        return std::ranges::all_of(apps, [&](const auto& app) { return workspace.isTerminated(app); });
    };
    const TimePoint deadline = executor.now() + kQuitWait;
    while (executor.now() < deadline) {
        if (allEnded()) co_return true;
        co_await sleepFor(executor, kQuitPoll);
    }
    // A last look, for an app that ended during the final sleep.
    co_return allEnded();
}

// The arguments live in this coroutine's frame, where the lambda reads them from the other thread
// until the awaited run is over.
Task<void> FocusController::runLsregister(MainExecutor& executor, std::vector<std::string> arguments) {
    const auto run = [&] { runToolBriefly(kLsregisterPath, arguments); };
    co_await offMain(executor, run);
}

} // namespace qvn
