/*
 * Runs a shutdown or restart from start to end: take the busy key, make sure the shutdown rule is
 * installed, close the shutdown gate, give back what the app changed, quit other apps, then run
 * the command. The coroutines carry a `Self` and lock it again after a wait, since the object may
 * end while they are suspended; locks are kept to short scopes. Both holds live in the frame of
 * `run`, so they last through every later step.
 */
#include "QuorvaneApp/State/Nuclear.hpp"

#include "QuorvaneApp/State/GivingBackStep.hpp"
#include "QVNCore/Async/OffMain.hpp"
#include "QVNCore/Async/Sleep.hpp"

#include <unistd.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>

namespace qvn {
namespace {

constexpr const char* kRestoring = "Restoring sleep, unfreezing apps, and quitting everything…";

// The sampler is taken by value, so the coroutine frame shares its ownership until the thaw is
// done.
Task<void> thawEverything(std::shared_ptr<Sampler> sampler) { co_await sampler->thawAll(std::nullopt); }

// Wraps a plain call as a task so that it fits the step table in `giveBack`.
Task<void> closeAllIce(FrostOverlay& frost) {
    frost.closeAll();
    co_return;
}

// Blocks its thread; a runner that cannot start the command is a failure.
HelperInstallOutcome installRule(const HelperInstaller& installer, const std::string& user) {
    try {
        return installer.installShutdownRule(user);
    } catch (const std::exception& error) {
        // An exception takes the same path as a reported failure, and its text becomes the banner.
        return {false, error.what()};
    }
}

CommandResult shutDown(const HelperInstaller& installer, bool restart) {
    try {
        return installer.shutdown(restart);
    } catch (const std::exception& error) {
        // Any status but 0 makes `runCommand` show the output as an error.
        return {1, error.what()};
    }
}

} // namespace

Nuclear::Nuclear(AppContext& context, SessionControl& session, WorkloadControl& workload, AgentLeases& leases,
                 std::function<Apps()> runningApplications)
    : context_(context),
      session_(session),
      workload_(workload),
      leases_(leases),
      runningApplications_(std::move(runningApplications)) {}

Task<void> Nuclear::runNuclear(NuclearMode mode) { return run(lifetime_.ref(*this), mode); }

Task<void> Nuclear::run(Self self, NuclearMode mode) {
    std::optional<BusyKeys::Hold> busy;
    bool ready = false;
    if (const auto live = self.lock()) {
        busy = live->context_.busy().tryHold(kBusyKey);
        ready = live->session_.nuclearReady().value();
    }
    // Without a hold on the key, or with the object already gone, the run ends with no banner.
    if (!busy) co_return;
    // This comes before the gate closes and anything is given back, so a failed install leaves the
    // other apps running.
    if (!ready && !co_await ensureShutdownRule(self)) co_return;

    // Closed until this run ends, however it ends.
    std::optional<ShutdownGate::Hold> closed;
    if (const auto live = self.lock()) {
        closed.emplace(live->context_.shuttingDown().hold());
        live->context_.showBanner(kRestoring, Tone::info);
    } else {
        co_return;
    }
    // Giving back comes before quitting because an app that is still frozen could not act on a
    // quit request.
    co_await giveBack(self);
    co_await quitApps(self);
    co_await runCommand(self, mode);
}

Task<bool> Nuclear::ensureShutdownRule(Self self) {
    std::optional<HelperInstaller> installer;
    MainExecutor* executor = nullptr;
    if (const auto live = self.lock()) {
        installer = live->session_.installer();
        executor = &live->context_.executor();
    }
    // The installer is set only under a live lock, so past this line `executor` is not null
    // either.
    if (!installer) co_return false;
    // The installer is captured by reference, which holds because this frame keeps it while the
    // work is awaited. The login name is read here, before the work moves off the main thread.
    auto install = [&installer, user = loginName()] { return installRule(*installer, user); };
    const HelperInstallOutcome outcome = co_await offMain(*executor, std::move(install));
    Task<void> checking;
    if (const auto live = self.lock()) {
        if (!outcome.ok) {
            live->context_.showBanner(outcome.message, Tone::error);
            co_return false;
        }
        checking = live->session_.checkShutdownRule();
    }
    // No task was made if the object ended during the install.
    if (!checking.valid()) co_return false;
    co_await std::move(checking);
    // True means that the install reported success and the object still exists; `nuclearReady` is
    // not read again.
    co_return !self.expired();
}

// The stores outlive this part, so each step needs it only to start.
Task<void> Nuclear::giveBack(Self self) {
    // Holds the object only while a step is being started; an empty task tells the loop below that
    // it is gone.
    const auto next = [&self](auto start) -> Task<void> {
        const auto live = self.lock();
        return live ? start(*live) : Task<void>();
    };
    // The steps run one at a time in this order, each awaited before the next is started.
    const std::pair<const char*, std::function<Task<void>(Nuclear&)>> steps[] = {
        {"frozen apps", [](Nuclear& part) { return thawEverything(part.workload_.sampler()); }},
        {"ice", [](Nuclear& part) { return closeAllIce(part.workload_.frost()); }},
        {"app rules", [](Nuclear& part) { return part.workload_.rules().restoreAll(); }},
        {"agent rules", [](Nuclear& part) { return part.leases_.agentRules()->restoreAll(); }},
        {"sleep", [](Nuclear& part) { return part.session_.stop("nuclear"); }},
    };
    for (const auto& [name, start] : steps) {
        Task<void> work = next(start);
        if (!work.valid()) co_return;
        co_await givingBackStep("nuclear", name, std::move(work));
    }
}

Nuclear::Apps Nuclear::appsToQuit() const {
    Apps apps = runningApplications_();
    const pid_t own = ::getpid();
    // Keeps regular apps only, and leaves out this process, which must survive to run the command.
    std::erase_if(apps, [own](const platform::RunningApplication& app) {
        return app.activationPolicy != platform::ActivationPolicy::regular || app.processIdentifier == own;
    });
    return apps;
}

Task<void> Nuclear::quitApps(Self self) {
    const platform::Workspace workspace;
    Apps quitting;
    MainExecutor* executor = nullptr;
    if (const auto live = self.lock()) {
        quitting = live->appsToQuit();
        executor = &live->context_.executor();
    } else {
        co_return;
    }
    // All apps are asked before any waiting, so they share one deadline instead of getting one
    // each.
    for (const platform::RunningApplication& app : quitting) workspace.terminate(app);
    const auto allGone = [&] {
        return std::ranges::all_of(quitting, [&](const auto& app) { return workspace.isTerminated(app); });
    };
    const TimePoint deadline = executor->now() + kQuitLimit;
    // The wait ends early once every app is gone; otherwise it checks again after each
    // `kQuitPoll`.
    while (executor->now() < deadline && !allGone()) {
        co_await sleepFor(*executor, kQuitPoll);
        if (self.expired()) co_return;
    }
    // Whatever ignored the request until the deadline is now forced to end.
    for (const platform::RunningApplication& app : quitting) {
        if (!workspace.isTerminated(app)) workspace.forceTerminate(app);
    }
}

Task<void> Nuclear::runCommand(Self self, NuclearMode mode) {
    std::optional<HelperInstaller> installer;
    MainExecutor* executor = nullptr;
    if (const auto live = self.lock()) {
        installer = live->session_.installer();
        executor = &live->context_.executor();
    }
    if (!installer) co_return;
    co_await sleepFor(*executor, kCommandPause);
    if (self.expired()) co_return;
    const bool restart = mode == NuclearMode::restart;
    // The outcome comes back to this coroutine, so the banner below is shown only after the
    // blocking call has returned.
    const CommandResult result = co_await offMain(*executor, [&installer, restart] { return shutDown(*installer, restart); });
    if (result.status == 0) co_return;
    if (const auto live = self.lock()) live->context_.showBanner("Shutdown command failed: " + result.output, Tone::error);
}

} // namespace qvn
