/*
 * Runs Backpack Mode as static coroutines that lock their Self again after a wait and end when the
 * part is gone. A tick takes a sample, gathers the policy's input, carries out the plan's
 * commands, releases when the plan says cooling, and publishes the result. frozen_ and biasedPids_
 * record what the mode has changed and are what release undoes; wasActive_ carries the outcome
 * into the next plan. The data of a single tick sits in its Round, so overlapping ticks share only
 * the part's members.
 */
#include "QuorvaneApp/State/BackpackControl.hpp"

#include "QuorvaneApp/State/BackpackInputs.hpp"
#include "QuorvaneApp/State/WhileAlive.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Workload/NoTemperatureSensor.hpp"
#include "platform/Workspace.hpp"

#include <algorithm>
#include <exception>
#include <utility>

namespace qvn {
namespace {

constexpr const char* kActiveTitle = "🎒 Backpack Mode active";
constexpr const char* kRestoredTitle = "🎒 Backpack Mode restored sleep";
constexpr const char* kRestoredBody =
    "The Mac was critically hot while closed. Sleep is back on so it can cool safely.";
constexpr const char* kNotRestoredTitle = "🎒 Backpack Mode could not restore sleep";

// The sampled apps with these names that are not paused, in sample order.
std::vector<pid_t> pidsToLower(const std::vector<SampledApp>& apps, const std::vector<std::string>& names,
                               int& targets) {
    std::vector<pid_t> pids;
    for (const SampledApp& app : apps) {
        if (app.frozen || std::ranges::find(names, app.name) == names.end()) continue;
        // Counts apps, not processes: an app with four pids adds one target and four pids.
        ++targets;
        pids.insert(pids.end(), app.pids.begin(), app.pids.end());
    }
    return pids;
}

// The pointer leads into apps and is good only while that vector lives unchanged. Where names
// repeat, the first entry is taken.
const SampledApp* firstNamed(const std::vector<SampledApp>& apps, const std::string& name) {
    const auto found = std::ranges::find(apps, name, &SampledApp::name);
    return found == apps.end() ? nullptr : &*found;
}

} // namespace

// What one tick gathered and did.
struct BackpackControl::Round {
    SampleSnapshot sample;
    BackpackPlan plan;
    std::optional<double> temperatureC;
    double workloadPercent = 0;
    std::optional<bool> lidClosed;
    int lowered = 0;
    int paused = 0;
    // Set once a step has really changed something; without it a triggered round sends no notice
    // and records no action time.
    bool acted = false;
};

// Members are initialised in the order the class declares them. thermalGuardDependencies reads
// context_ and workload_, and thermalLevel_ reads thermal_, so each of these has to stay declared
// before its user.
BackpackControl::BackpackControl(AppContext& context, SessionControl& session, WorkloadControl& workload, Uses uses)
    : context_(context),
      session_(session),
      workload_(workload),
      freezer_(uses.freezer ? uses.freezer : workload.sampler()),
      systemLoad_(std::move(uses.systemLoad)),
      clock_(std::move(uses.clock)),
      openTemperatureSensor_(std::move(uses.openTemperatureSensor)),
      lidState_(std::move(uses.lidState)),
      status_(BackpackStatus{}),
      thermal_(context.executor(), thermalGuardDependencies(std::move(uses.thermalState))),
      thermalLevel_(thermal_.level()) {}

// The guard reads the front app of the workspace and holds back the apps a
// rule already governs.
ThermalGuard::Dependencies BackpackControl::thermalGuardDependencies(
    std::shared_ptr<ThermalStateProviding> thermalState) {
    // The callbacks keep plain references to the executor, the context and the rules, which
    // therefore have to outlive the guard.
    MainExecutor& executor = context_.executor();
    return {
        workload_.rules(),
        workload_.sampler(),
        std::move(thermalState),
        context_.notifier(),
        [this] { return thermalGuardEnabled(); },
        [&context = context_] { return context.frontmostBundleId(); },
        [&rules = workload_.rules()](const std::string& bundleId) { return rules.hasRule(bundleId); },
        [&executor] { return executor.now(); },
    };
}

bool BackpackControl::thermalGuardEnabled() const {
    return context_.shuttingDown().isOpen() && session_.config().value().thermalGuard;
}

void BackpackControl::readSensors() {
    temperatureC_.setIfChanged(temperatureSensor().celsius());
    lidClosed_.setIfChanged(lidState_->isClosed());
}

TemperatureReading& BackpackControl::temperatureSensor() {
    if (!temperatureSensor_) {
        temperatureSensor_ = openTemperatureSensor_ ? openTemperatureSensor_() : nullptr;
        if (!temperatureSensor_) temperatureSensor_ = std::make_unique<NoTemperatureSensor>();
    }
    return *temperatureSensor_;
}

void BackpackControl::startBackpackTimer() {
    if (backpackTimer_) return;
    backpackTimer_.emplace(context_.executor(), kInterval, [this] {
        // tick checks the gate as well; testing here only avoids spawning a coroutine that would
        // end at once.
        if (!context_.shuttingDown().isOpen()) return;
        spawn(context_.executor(), whileAlive(lifetime_.ref(*this), &BackpackControl::backpackTick));
    });
}

// Passes a lifetime reference to a static coroutine instead of waiting as a member function, whose
// this could dangle after a wait.
Task<void> BackpackControl::backpackTick() { return tick(lifetime_.ref(*this)); }

Task<void> BackpackControl::releaseBackpack() { return release(lifetime_.ref(*this)); }

BackpackPolicy::NameSet BackpackControl::protectedBundleIds() const {
    return backpackProtectedBundleIds(platform::Workspace().runningApplications(), workload_.runningApps().value());
}

bool BackpackControl::mayAct() const { return settings().enabled && context_.shuttingDown().isOpen(); }

Task<bool> BackpackControl::goesOn(Self self) {
    bool undo = false;
    if (const auto live = self.lock()) {
        if (live->mayAct()) co_return true;
        // A closed gate alone undoes nothing: with the mode still enabled the answer is simply
        // false. The decision is carried out of the block so that the lock is gone before the
        // release waits.
        undo = !live->settings().enabled && live->holdsAnything();
    }
    if (undo) co_await release(self);
    co_return false;
}

Task<void> BackpackControl::tick(Self self) {
    bool off = false;
    bool undo = false;
    std::shared_ptr<AppFreezing> freezer;
    if (const auto live = self.lock(); live && live->context_.shuttingDown().isOpen()) {
        // Read apart from the gate, because a tick with the mode off still has work to do: it
        // gives back what is held and publishes the off status.
        off = !live->settings().enabled;
        undo = off && live->holdsAnything();
        // The shared pointer keeps the freezer alive through the snapshot even if the part goes
        // away meanwhile.
        freezer = live->freezer_;
    } else {
        co_return;
    }
    if (off) {
        if (undo) co_await release(self);
        if (const auto live = self.lock()) live->publishOff();
        co_return;
    }

    Round round;
    round.sample = co_await freezer->snapshot();
    if (!co_await goesOn(self)) co_return;
    // The task is made under the lock but awaited outside it. Left default-constructed it is not
    // valid, which tells the code below that nothing was started.
    Task<void> offering;
    if (const auto live = self.lock()) offering = live->workload_.offerSample(round.sample);
    if (offering.valid()) {
        co_await std::move(offering);
        if (!co_await goesOn(self)) co_return;
    }

    if (const auto live = self.lock()) {
        // gatherInput also writes the workload, temperature and lid state into round, so publish
        // later shows the very readings the plan was made from.
        round.plan = BackpackPolicy::plan(live->gatherInput(round));
    } else {
        co_return;
    }
    if (!co_await carryOut(self, round)) co_return;

    Task<void> cooling;
    if (const auto live = self.lock()) {
        // When cooling, wasActive_ is left to release, which derives it from the apps still
        // paused. Otherwise the plan's trigger is remembered for the next tick's input.
        if (round.plan.cooling) {
            cooling = release(self);
        } else {
            live->wasActive_ = round.plan.triggered;
        }
    }
    if (cooling.valid()) co_await std::move(cooling);

    co_await notifyActive(self, round);
    // Posting the notice was a wait too. Without another check, a mode switched off meanwhile
    // could have its off status overwritten by an enabled one.
    if (!co_await goesOn(self)) co_return;
    if (const auto live = self.lock()) live->publish(round);
}

// Not a coroutine: the settings, readings and records are all collected without a wait, so no
// other task on the main executor can change them halfway. Only the sample is older.
BackpackPolicy::Input BackpackControl::gatherInput(Round& round) {
    const std::vector<SampledApp>& apps = round.sample.apps;
    BackpackPolicy::Input input;
    input.settings = settings();
    input.thermal = thermalLevel_.value();
    round.workloadPercent = backpackWorkloadPercent(systemLoad_->busyFraction(), apps, onlineProcessorCount());
    input.workloadPercent = round.workloadPercent;
    round.temperatureC = temperatureSensor().celsius();
    input.temperatureC = round.temperatureC;
    input.apps = apps;
    for (const SampledApp& app : apps) {
        // Takes in each paused app of the sample, whether or not frozen_ holds it. If frozen_ is
        // {A, B} and only A is paused here, the erase below forgets B.
        if (app.frozen) input.alreadyFrozen.insert(app.name);
    }
    // An app resumed or ended by anyone else is no longer Backpack's.
    std::erase_if(frozen_, [&](const std::string& name) { return !input.alreadyFrozen.contains(name); });
    for (std::string name : workload_.pruneBackpackCooldowns()) input.cooldownNames.insert(std::move(name));
    round.lidClosed = lidState_->isClosed();
    input.lidClosed = round.lidClosed;
    for (const RulesState::Row& row : workload_.rulesState().value().rules) input.appNamesWithRules.insert(row.name);
    input.wasActive = wasActive_;
    input.protectedBundleIds = protectedBundleIds();
    return input;
}

Task<bool> BackpackControl::carryOut(Self self, Round& round) {
    for (const BackpackCommand& command : round.plan.commands) {
        switch (command.kind) {
        case BackpackCommand::Kind::lowerPriority: co_await lowerPriority(self, round, command.names); break;
        case BackpackCommand::Kind::freeze: co_await freeze(self, round, command.names); break;
        case BackpackCommand::Kind::restoreSleep: co_await restoreSleep(self, round); break;
        }
        // Suppose the plan lowers and then freezes, and the mode is switched off during the
        // lowering: goesOn gives the lowered pids back, and the freeze never starts.
        if (!co_await goesOn(self)) co_return false;
    }
    co_return true;
}

// names is taken by value so that the coroutine owns its list across the waits.
Task<void> BackpackControl::lowerPriority(Self self, Round& round, std::vector<std::string> names) {
    int targets = 0;
    const std::vector<pid_t> pids = pidsToLower(round.sample.apps, names, targets);
    // Matching apps that list no pids end the step here, before round counts them as lowered or as
    // an action.
    if (pids.empty()) co_return;
    Task<int> applying;
    if (const auto live = self.lock()) applying = live->workload_.rules().applyBackpackPids(pids, RuleMode::eco);
    if (!applying.valid()) co_return;
    co_await std::move(applying);
    // Recorded whatever happened meanwhile, so that a release finds them.
    if (const auto live = self.lock()) live->biasedPids_.insert(pids.begin(), pids.end());
    // round belongs to the tick's own frame, not to the part, so writing to it needs no lock.
    round.lowered += targets;
    round.acted = true;
}

Task<void> BackpackControl::freeze(Self self, Round& round, std::vector<std::string> names) {
    for (const std::string& name : names) {
        // Points into round.sample, which the waiting tick keeps alive across the freeze below.
        const SampledApp* app = firstNamed(round.sample.apps, name);
        if (!app) continue;
        std::shared_ptr<AppFreezing> freezer;
        if (const auto live = self.lock()) freezer = live->freezer_;
        if (!freezer) co_return;
        const FreezeOutcome outcome = co_await freezer->freeze(*app);
        const auto live = self.lock();
        if (!live) co_return;
        // An app that could not be paused is neither recorded nor counted, and the loop moves on
        // to the next name.
        if (outcome.ok) {
            // Backpack's from here on, so that a release resumes it even
            // when the mode was switched off during the wait.
            live->frozen_.insert(name);
            ++round.paused;
            round.acted = true;
            live->workload_.coverFrozenApp(*app);
        }
        // Leaves without refreshing the frozen names. If the mode was switched off with something
        // held, goesOn in carryOut starts a release, and that refreshes them.
        if (!live->mayAct()) co_return;
    }
    Task<void> publishing;
    if (const auto live = self.lock()) publishing = live->workload_.refreshFrozenNames();
    if (publishing.valid()) co_await std::move(publishing);
}

// Counted as acted only when sleep really came back: a failure says so,
// and a restore that could not start because another session action ran
// says nothing, as the next tick asks again.
Task<void> BackpackControl::restoreSleep(Self self, Round& round) {
    Task<RestoreSleepOutcome> restoring;
    // Without an active session the task stays invalid, and the command ends with no notice and no
    // action counted.
    if (const auto live = self.lock(); live && live->session_.snapshot().value().isActive()) {
        restoring = live->session_.restoreSleep();
    }
    if (!restoring.valid()) co_return;
    const RestoreSleepOutcome outcome = co_await std::move(restoring);
    std::shared_ptr<SystemNotifier> notifier;
    if (const auto live = self.lock()) notifier = live->context_.notifier();
    if (!notifier) co_return;
    switch (outcome.kind) {
    case RestoreSleepOutcome::Kind::restored:
        round.acted = true;
        co_await post(notifier, kRestoredTitle, kRestoredBody);
        break;
    case RestoreSleepOutcome::Kind::failed: co_await post(notifier, kNotRestoredTitle, outcome.message); break;
    case RestoreSleepOutcome::Kind::skippedBusy: break;
    }
}

Task<void> BackpackControl::notifyActive(Self self, const Round& round) {
    // A triggered round that changed nothing stays quiet, so a steady state does not notify again.
    if (!round.plan.triggered || !round.acted) co_return;
    std::shared_ptr<SystemNotifier> notifier;
    if (const auto live = self.lock()) {
        const TimePoint now = live->context_.executor().now();
        // After a notice at 0 s, one due at 299 s is dropped and one at 300 s goes out. A dropped
        // notice leaves lastNotify_ alone, so it does not push the next one back.
        if (live->lastNotify_ && now - *live->lastNotify_ < kNotifyInterval) co_return;
        // Stored before the post waits, so an overlapping tick already sees it and sends no second
        // notice. A post that fails uses up the interval as well.
        live->lastNotify_ = now;
        notifier = live->context_.notifier();
    }
    if (notifier) co_await post(notifier, kActiveTitle, backpackActiveBody(round.plan.reason, round.lowered, round.paused));
}

// A notice that cannot be posted changes nothing Backpack Mode does.
Task<void> BackpackControl::post(std::shared_ptr<SystemNotifier> notifier, std::string title, std::string body) {
    try {
        co_await notifier->notify(std::move(title), std::move(body));
    } catch (const std::exception& error) {
        logLine(std::string("[QVN] Backpack notification failed: ") + error.what());
    }
}

// Every name is tried; the ones that do not resume stay Backpack's. Only
// what this release resumed and the pins it gave back are struck, so a tick
// that paused or lowered more meanwhile keeps its records.
Task<void> BackpackControl::release(Self self) {
    std::vector<std::string> names;
    std::optional<std::vector<SampledApp>> liveApps;
    std::shared_ptr<AppFreezing> freezer;
    if (const auto live = self.lock()) {
        // A copy, because an overlapping tick or release can change frozen_ while a thaw is
        // waiting.
        names.assign(live->frozen_.begin(), live->frozen_.end());
        // With no sample published, thaw receives no list at all, which is distinct from an empty
        // one.
        if (const auto& sample = live->workload_.memory().value()) liveApps = sample->apps;
        freezer = live->freezer_;
    } else {
        co_return;
    }
    for (const std::string& name : names) {
        const FreezeOutcome outcome = co_await freezer->thaw(name, liveApps);
        const auto live = self.lock();
        if (!live) co_return;
        if (!outcome.ok) continue;
        live->frozen_.erase(name);
        if (live->workload_.frostOn()) live->workload_.frost().melt(name, true);
    }

    std::set<pid_t> lowered;
    Task<void> promoting;
    if (const auto live = self.lock(); live && !live->biasedPids_.empty()) {
        // Remembers which pids were held before the wait. With {10, 11} here and 12 added by a
        // tick meanwhile, 10 and 11 are struck below and 12 stays recorded.
        lowered = live->biasedPids_;
        promoting = live->workload_.rules().promoteBackpackPinned();
    }
    if (promoting.valid()) co_await std::move(promoting);

    Task<void> publishing;
    if (const auto live = self.lock()) {
        std::erase_if(live->biasedPids_, [&](pid_t pid) { return lowered.contains(pid); });
        // Read after the waits, so it covers both apps that did not resume and apps an overlapping
        // tick paused. While it is true, holdsAnything makes the next tick with the mode off
        // release again.
        live->wasActive_ = !live->frozen_.empty();
        publishing = live->workload_.refreshFrozenNames();
    }
    if (publishing.valid()) co_await std::move(publishing);
}

// Builds the status from scratch, so readings and names from the last enabled tick do not linger;
// only the thermal level and the lid state are filled in.
void BackpackControl::publishOff() {
    BackpackStatus status;
    status.thermal = thermalLevel_.value();
    status.lidClosed = lidState_->isClosed();
    status_.setIfChanged(std::move(status));
}

void BackpackControl::publish(const Round& round) {
    BackpackStatus status;
    status.enabled = true;
    status.hasSample = true;
    status.thermal = thermalLevel_.value();
    status.temperatureC = round.temperatureC;
    status.workloadPercent = round.workloadPercent;
    status.lidClosed = round.lidClosed;
    // Taken from the records after the commands and any release, not from the plan, so it lists
    // what is still held as paused.
    status.frozenNames.assign(frozen_.begin(), frozen_.end());
    // Wall-clock time for the views, unlike the executor's time that measures the notice interval.
    const auto now = clock_();
    if (!round.plan.cooling) {
        status.active = round.plan.triggered;
        status.reason = round.plan.reason;
        // The status is new each round, so a round that did nothing leaves lastAction at its
        // default instead of repeating an earlier time.
        if (round.acted) status.lastAction = now;
    } else {
        // A cooling round is active only while apps remain paused: two that did not resume give
        // "Cooling — 2 app(s) still paused".
        status.active = !frozen_.empty();
        if (status.active) {
            status.reason = "Cooling — " + std::to_string(frozen_.size()) + " app(s) still paused";
        } else {
            // lidClosed is optional, and an empty one does not equal false. Only a lid known to be
            // open reads "Lid open"; closed and unknown both read "Cooled down".
            status.reason = round.lidClosed == false ? "Lid open" : "Cooled down";
        }
        status.lastAction = now;
    }
    status_.setIfChanged(std::move(status));
}

void BackpackControl::setBackpack(BackpackSettings settings) {
    // Kept aside because settings is moved from on the next line.
    const bool enabled = settings.enabled;
    // Comes before the spawn, since the tick reads the enabled flag from the session's
    // configuration and not from this argument.
    session_.setBackpack(std::move(settings));
    if (enabled) {
        startBackpackTimer();
    } else {
        // Ends further firings only. A tick already waiting goes on until goesOn or mayAct notices
        // the change.
        stopBackpackTimer();
    }
    spawn(context_.executor(), whileAlive(lifetime_.ref(*this), &BackpackControl::backpackTick));
}

Task<void> BackpackControl::stepThermalGuard() {
    return thermal_.step();
}

} // namespace qvn
