// The workload actions: freeze, resume, kill and the app rules. Each public
// action hands a weak hold of this part to a static task, which takes the
// part again after every wait and ends once it is gone.

#include "QuorvaneApp/State/WorkloadControl.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace qvn {
namespace {

constexpr const char* kMemoryKey = "memory";
constexpr const char* kRulesKey = "rules";
constexpr double kKillGraceSeconds = 2.0;

// Three exits and one forced kill for "Notes" give "Killed Notes — 3 process(es) exited, 1
// force-killed."; with nothing forced, the last part is left out.
std::string killedText(const std::string& name, const KillOutcome& outcome) {
    std::string text = "Killed " + name + " — " + std::to_string(outcome.terminated) + " process(es) exited";
    if (outcome.forced >= 1) text += ", " + std::to_string(outcome.forced) + " force-killed";
    return text + ".";
}

// Nothing means that no sample was published yet, which differs from the empty list of a sample
// without apps.
std::optional<std::vector<SampledApp>> liveApps(const std::optional<SampleSnapshot>& sample) {
    if (!sample) return std::nullopt;
    return sample->apps;
}

} // namespace

Task<void> WorkloadControl::freeze(SampledApp app) { return freezeRun(lifetime_.ref(*this), std::move(app)); }

Task<void> WorkloadControl::unfreeze(std::string name) {
    // The missing pid list is what selects a resume by name. A list passed through thaw, even an
    // empty one, selects a resume by pid.
    return resumeRun(lifetime_.ref(*this), std::nullopt, std::move(name));
}

Task<void> WorkloadControl::thaw(std::vector<pid_t> pids, std::string name) {
    return resumeRun(lifetime_.ref(*this), std::move(pids), std::move(name));
}

Task<void> WorkloadControl::finishResume(FreezeOutcome outcome, std::string name) {
    return finishResumeRun(lifetime_.ref(*this), std::move(outcome), std::move(name));
}

Task<void> WorkloadControl::unfreezeAll() { return unfreezeAllRun(lifetime_.ref(*this)); }

Task<void> WorkloadControl::kill(SampledApp app) { return killRun(lifetime_.ref(*this), std::move(app)); }

std::optional<std::string> WorkloadControl::ruleSaveWarning() const {
    const std::optional<std::string>& failure = rules_.saveFailure();
    if (!failure) return std::nullopt;
    return "Rules could not be saved, so the change was not made: " + *failure;
}

Task<RuleChangeResult> WorkloadControl::setRule(std::string bundleId, std::optional<std::string> name, RuleMode mode,
                                                std::optional<std::vector<pid_t>> pids) {
    return setRuleRun(lifetime_.ref(*this), std::move(bundleId), std::move(name), mode, std::move(pids));
}

Task<bool> WorkloadControl::removeRule(std::string bundleId, std::optional<std::vector<pid_t>> pids) {
    return removeRuleRun(lifetime_.ref(*this), std::move(bundleId), std::move(pids));
}

bool WorkloadControl::frostOn() const { return session_.config().value().frostEffect != FrostEffect::off; }

void WorkloadControl::startCooldown(const std::set<std::string>& names) {
    const BackpackSettings& backpack = session_.config().value().backpack;
    if (!backpack.respectManualThaw) return;
    // A negative setting counts as 0. With 300 seconds at time 1000 the cooldown ends at 1300;
    // with -5 it ends at 1000 and the next prune drops it. Resuming the same app again overwrites
    // its end with a new one.
    const auto seconds = std::max<std::int64_t>(backpack.manualThawCooldownSeconds, 0);
    const TimePoint end = context_.executor().now() + std::chrono::seconds(seconds);
    for (const std::string& name : names) backpackCooldowns_[name] = end;
}

std::set<std::string> WorkloadControl::pruneBackpackCooldowns() {
    const TimePoint now = context_.executor().now();
    // An end equal to now is over: a cooldown ending at 1300 still counts at 1299 and is gone at
    // 1300.
    std::erase_if(backpackCooldowns_, [now](const auto& entry) { return entry.second <= now; });
    std::set<std::string> names;
    for (const auto& entry : backpackCooldowns_) names.insert(entry.first);
    return names;
}

// The names are refreshed on their own first, because the unforced memory refresh that also
// publishes them does nothing while the dashboard does not show it. Each task is made under a lock
// that ends before the wait, so the part is not kept alive by its own refresh.
Task<void> WorkloadControl::refreshAfterAction(Self self) {
    Task<void> names;
    if (const auto live = self.lock()) names = live->refreshFrozenNames();
    if (!names.valid()) co_return;
    co_await std::move(names);
    Task<void> memory;
    if (const auto live = self.lock()) memory = live->refreshMemory(false);
    if (memory.valid()) co_await std::move(memory);
}

Task<void> WorkloadControl::refreshAfterRuleChange(Self self) {
    Task<void> tick;
    if (const auto live = self.lock()) {
        // The part above copies the rules state for every part along with the configuration;
        // without one, the state is published here. Either way the change is visible before the
        // tick begins.
        if (live->above_) {
            live->above_->refresh();
        } else {
            live->publishRulesState();
        }
        // With the gate closed there is no tick, and the return below then skips the memory
        // refresh too.
        if (live->context_.shuttingDown().isOpen()) tick = live->tickRules();
    }
    if (!tick.valid()) co_return;
    co_await std::move(tick);
    Task<void> memory;
    if (const auto live = self.lock()) memory = live->refreshMemory(false);
    if (memory.valid()) co_await std::move(memory);
}

Task<void> WorkloadControl::freezeRun(Self self, SampledApp app) {
    // The hold lives in the task, not in the block that takes it, so the key stays busy until the
    // closing refresh is done and a second process action cannot start in between.
    std::optional<BusyKeys::Hold> hold;
    Task<FreezeOutcome> freezing;
    if (const auto live = self.lock(); live && live->context_.shuttingDown().isOpen()) {
        hold = live->context_.busy().tryHold(kMemoryKey);
        if (hold) freezing = live->sampler_->freeze(app);
    }
    // Reached without a task when the part is gone, the gate is closed or another action has the
    // key. The request is then dropped without a banner.
    if (!freezing.valid()) co_return;
    const FreezeOutcome outcome = co_await std::move(freezing);
    {
        const auto live = self.lock();
        // The gate may have closed during the wait. The freeze has then had its outcome, but no
        // banner, ice or refresh follows.
        if (!live || !live->context_.shuttingDown().isOpen()) co_return;
        if (outcome.ok) {
            live->context_.clearBanner();
            live->coverFrozenApp(app);
        } else {
            live->context_.showBanner(outcome.error.value_or("Could not freeze " + app.name + "."), Tone::error);
        }
    }
    co_await refreshAfterAction(self);
}

// Does the work of both unfreeze and thaw. Unlike freezeRun it does not ask the shutting-down
// gate, so apps can still be resumed while that is closed.
Task<void> WorkloadControl::resumeRun(Self self, std::optional<std::vector<pid_t>> pids, std::string name) {
    std::optional<BusyKeys::Hold> hold;
    Task<FreezeOutcome> thawing;
    if (const auto live = self.lock()) {
        hold = live->context_.busy().tryHold(kMemoryKey);
        if (hold && pids) thawing = live->sampler_->thaw(std::move(*pids), name);
        // Moving the list out above leaves the optional engaged, so this test stays false after a
        // resume by pid and just one of the two thaws is made.
        if (hold && !pids) thawing = live->sampler_->thaw(name, liveApps(live->memory_.value()));
    }
    if (!thawing.valid()) co_return;
    FreezeOutcome outcome = co_await std::move(thawing);
    co_await finishResumeRun(self, std::move(outcome), std::move(name));
}

// Expects the caller to hold the memory key, and takes none itself: trying for it here would clash
// with the hold resumeRun already has.
Task<void> WorkloadControl::finishResumeRun(Self self, FreezeOutcome outcome, std::string name) {
    {
        const auto live = self.lock();
        if (!live) co_return;
        if (outcome.ok) {
            if (live->frostOn()) live->frost().melt(name, true);
            live->context_.showBanner("Resumed " + name +
                                          ". A large app can take a few seconds to redraw; if it stays "
                                          "unresponsive, use Kill.",
                                      Tone::info);
            // Started on success only. A resume that failed or was incomplete leaves both the ice
            // and the cooldowns as they were, and the refresh below lets a new sample judge the
            // ice.
            live->startCooldown({name});
        } else {
            live->context_.showBanner(
                outcome.error.value_or("Could not resume " + name + " completely. Try again, or use Kill."),
                Tone::warning);
        }
    }
    co_await refreshAfterAction(self);
}

Task<void> WorkloadControl::unfreezeAllRun(Self self) {
    std::optional<BusyKeys::Hold> hold;
    std::set<std::string> names;
    Task<int> thawing;
    if (const auto live = self.lock()) {
        hold = live->context_.busy().tryHold(kMemoryKey);
        if (hold) {
            // The names are gathered before the thaw, while the lists still show what is frozen.
            // Published names {A}, a partly frozen B in the sample and {A, C} from Backpack Mode
            // give {A, B, C}, the set dropping the duplicate.
            const auto& frozen = live->frozenNames_.value();
            names.insert(frozen.begin(), frozen.end());
            if (const auto& sample = live->memory_.value()) {
                for (const SampledApp& app : sample->apps) {
                    if (app.frozen || app.partial) names.insert(app.name);
                }
            }
            if (live->above_) names.merge(live->above_->backpackFrozen());
            thawing = live->sampler_->thawAll(liveApps(live->memory_.value()));
        }
    }
    if (!thawing.valid()) co_return;
    // The count is not used: the ice melts and the cooldowns start whatever number comes back.
    co_await std::move(thawing);
    {
        const auto live = self.lock();
        if (!live) co_return;
        if (live->frostOn()) {
            for (const std::string& name : live->frost().groupNames()) live->frost().melt(name, true);
        }
        live->startCooldown(names);
    }
    co_await refreshAfterAction(self);
}

Task<void> WorkloadControl::killRun(Self self, SampledApp app) {
    std::optional<BusyKeys::Hold> hold;
    Task<KillOutcome> killing;
    if (const auto live = self.lock(); live && live->context_.shuttingDown().isOpen()) {
        hold = live->context_.busy().tryHold(kMemoryKey);
        if (hold) killing = live->sampler_->kill(app, kKillGraceSeconds);
    }
    if (!killing.valid()) co_return;
    const KillOutcome outcome = co_await std::move(killing);
    {
        const auto live = self.lock();
        if (!live || !live->context_.shuttingDown().isOpen()) co_return;
        if (outcome.ok) {
            live->context_.showBanner(killedText(app.name, outcome), Tone::info);
            // The ice goes only when the kill succeeded. No cooldown starts, unlike after a
            // resume.
            if (live->frostOn()) live->frost().melt(app.name, true);
        } else {
            live->context_.showBanner(outcome.error.value_or("Could not kill " + app.name + "."), Tone::error);
        }
    }
    co_await refreshAfterAction(self);
}

Task<RuleChangeResult> WorkloadControl::setRuleRun(Self self, std::string bundleId, std::optional<std::string> name,
                                                   RuleMode mode, std::optional<std::vector<pid_t>> pids) {
    // A key apart from the process actions' one: a rule can change while a freeze or kill runs,
    // but two rule changes cannot overlap.
    std::optional<BusyKeys::Hold> hold;
    Task<RuleChangeResult> setting;
    if (const auto live = self.lock(); live && live->context_.shuttingDown().isOpen()) {
        hold = live->context_.busy().tryHold(kRulesKey);
        if (hold) setting = live->rules_.set(std::move(bundleId), std::move(name), mode, std::move(pids));
    }
    // A busy key, a closed gate and a part that is gone all give this same answer, without a
    // banner.
    if (!setting.valid()) co_return RuleChangeResult::invalid();
    const RuleChangeResult result = co_await std::move(setting);
    {
        const auto live = self.lock();
        // The store has already answered, so its result is returned even though nothing more is
        // shown or refreshed.
        if (!live || !live->context_.shuttingDown().isOpen()) co_return result;
        if (result.kind == RuleChangeResult::Kind::ok) {
            live->context_.clearBanner();
        } else {
            live->context_.showBanner("Could not save that rule.", Tone::error);
        }
    }
    // Runs after a refused change as well. The caller gets its result only once this is done, with
    // the key held until then.
    co_await refreshAfterRuleChange(self);
    co_return result;
}

// Does not ask the gate, so a rule can be removed while it is closed; the rules state is then
// still published, but no tick follows.
Task<bool> WorkloadControl::removeRuleRun(Self self, std::string bundleId, std::optional<std::vector<pid_t>> pids) {
    std::optional<BusyKeys::Hold> hold;
    Task<bool> removing;
    if (const auto live = self.lock()) {
        hold = live->context_.busy().tryHold(kRulesKey);
        if (hold) removing = live->rules_.remove(std::move(bundleId), std::move(pids));
    }
    // False also stands for a removal that never started. The banner below appears only when the
    // store itself reports failure.
    if (!removing.valid()) co_return false;
    const bool removed = co_await std::move(removing);
    {
        const auto live = self.lock();
        if (!live) co_return removed;
        if (!removed) live->context_.showBanner("Could not remove that rule.", Tone::error);
    }
    co_await refreshAfterRuleChange(self);
    co_return removed;
}

} // namespace qvn
