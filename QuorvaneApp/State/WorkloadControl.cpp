/*
 * Publishes what the sampler and the rules store report and keeps the frost overlay's ice in step
 * with it. A sample, taken by refreshMemory or handed to offerSample, goes through publishSample,
 * which sets the memory, then the frozen names, tells the part above and last prunes the ice.
 * coverFrozenApp notes when ice was made, so that the pruning can tell when a sample is too old to
 * judge it. The timers start their work through fire. Tasks that wait on the sampler or the rules
 * hold a lifetime reference and test it again after the wait, because this part may be gone by
 * then.
 */
#include "QuorvaneApp/State/WorkloadControl.hpp"

#include "QuorvaneApp/State/WhileAlive.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <algorithm>
#include <set>
#include <utility>

namespace qvn {
namespace {

// Thaws on creation what "frozen.json" still lists.
std::shared_ptr<Sampler> makeSampler(MainExecutor& executor, const WorkloadControl::Uses& uses) {
    SamplerReaders readers = uses.samplerReaders;
    readers.clock = uses.clock;
    SamplerActions actions;
    actions.frozenURL = uses.frozenURL;
    actions.thawOnInit = true;
    return Sampler::create(executor, *uses.samplerContextBase, std::move(readers), std::move(actions));
}

// The apps whose ice stays: those frozen whole or in part. No sample keeps
// nothing.
std::set<std::string> stillFrozen(const std::optional<SampleSnapshot>& sample) {
    std::set<std::string> names;
    if (!sample) return names;
    for (const SampledApp& app : sample->apps) {
        if (app.frozen || app.partial) names.insert(app.name);
    }
    return names;
}

} // namespace

// Members are built in the header's order, so rules_ exists before rulesState_ is seeded from it.
// The frost factory is moved out of uses, the rest is copied. The sampler's base executor is
// dereferenced while the sampler is made, so it must not be null.
WorkloadControl::WorkloadControl(AppContext& context, SessionControl& session, Uses uses)
    : context_(context),
      session_(session),
      workspaceListing_(uses.appListing),
      processListing_(uses.samplerReaders.listing),
      rules_(context.executor(), uses.rulesURL, uses.appliedURL, uses.taskpolicy, uses.processTree, uses.appListing),
      samplerContextBase_(uses.samplerContextBase),
      sampler_(makeSampler(context.executor(), uses)),
      frostFactory_(std::move(uses.frostFactory)),
      rulesState_(rules_.state()),
      clock_(uses.clock) {}

FrostOverlay& WorkloadControl::frost() {
    if (frost_) return *frost_;
    const auto self = lifetime_.ref(*this);
    FrostOverlay::Hooks hooks;
    hooks.effect = [self] {
        const auto live = self.lock();
        return live ? live->session_.config().value().frostEffect : FrostEffect::frost;
    };
    hooks.visibility = [self] {
        const auto live = self.lock();
        return live ? live->session_.config().value().frostVisibility : FrostVisibility::always;
    };
    hooks.animation = [self] {
        const auto live = self.lock();
        return live ? live->session_.config().value().frostAnimation : FrostAnimation::melt;
    };
    // The hook returns nothing and cannot wait, so the resume is spawned as a task of its own.
    hooks.unfreeze = [self](const std::string& name) {
        if (const auto live = self.lock()) spawn(live->context_.executor(), live->unfreeze(name));
    };
    frost_ = frostFactory_(std::move(hooks));
    return *frost_;
}

// The setting goes to the session first: frostOn() and the overlay's hooks read it back from
// there, so matching first would apply the old look.
void WorkloadControl::setFrostEffect(FrostEffect effect) {
    session_.setFrostEffect(effect);
    matchIceToSettings();
}

void WorkloadControl::setFrostOverlay(bool on) {
    session_.setFrostOverlay(on);
    // Turning the overlay off needs no sample, since closing the groups takes no list of apps.
    if (!on || memory_.value()) matchIceToSettings();
}

void WorkloadControl::setFrostVisibility(FrostVisibility visibility) {
    session_.setFrostVisibility(visibility);
    frost().reapplySettings();
}

void WorkloadControl::matchIceToSettings() {
    if (!frostOn()) {
        frost().closeAll();
        return;
    }
    if (const auto& sample = memory_.value()) {
        for (const SampledApp& app : sample->apps) {
            if (app.frozen || app.partial) frost().show(app);
        }
    }
    frost().reapplySettings();
}

void WorkloadControl::readRunningApps() { runningApps_.set(workspaceListing_->runningApps()); }

Task<void> WorkloadControl::refreshFrozenNames() { return publishFrozenNames(lifetime_.ref(*this), sampler_); }

// Static, so that a task that starts after this part is gone touches
// nothing of it.
Task<void> WorkloadControl::publishFrozenNames(LifetimeRef<WorkloadControl> self, std::shared_ptr<Sampler> sampler) {
    std::vector<std::string> names = co_await sampler->frozenNames();
    if (const auto live = self.lock()) live->frozenNames_.setIfChanged(std::move(names));
}

Task<void> WorkloadControl::refreshMemory(bool force) {
    // With no part above, an unforced refresh ends here and the sampler is not asked.
    if (!force && !(above_ && above_->memoryOnScreen())) co_return;
    const auto self = lifetime_.ref(*this);
    // The task's own share keeps the sampler alive through the wait, even if this part goes
    // meanwhile.
    const std::shared_ptr<Sampler> sampler = sampler_;
    SampleSnapshot sample = co_await sampler->snapshot();
    if (self.expired()) co_return;
    co_await publishSample(self, sampler, std::move(sample));
}

Task<void> WorkloadControl::offerSample(SampleSnapshot sample) {
    // This empty task is not valid(), so a caller must test that before awaiting it.
    if (!(above_ && above_->memoryOnScreen())) return Task<void>();
    return publishSample(lifetime_.ref(*this), sampler_, std::move(sample));
}

Task<void> WorkloadControl::publishSample(Self self, std::shared_ptr<Sampler> sampler, SampleSnapshot sample) {
    // The lock ends with this statement, so the task does not keep the part alive while it waits
    // for the names.
    if (const auto live = self.lock()) {
        live->memory_.set(std::move(sample));
    } else {
        co_return;
    }
    std::vector<std::string> names = co_await sampler->frozenNames();
    const auto live = self.lock();
    if (!live) co_return;
    live->frozenNames_.setIfChanged(std::move(names));
    // Told after both fields are set, so the part above reads a sample and frozen names from the
    // same refresh.
    if (live->above_) live->above_->memorySampled();
    if (live->frostOn()) live->pruneIce();
}

void WorkloadControl::coverFrozenApp(const SampledApp& app) {
    if (!frostOn()) return;
    iceMadeAt_[app.name] = clock_();
    frost().show(app);
}

// Ice made since the sample was taken stays whatever the sample says.
void WorkloadControl::pruneIce() {
    const std::optional<SampleSnapshot>& sample = memory_.value();
    std::set<std::string> keeping = stillFrozen(sample);
    for (const auto& [name, madeAt] : iceMadeAt_) {
        // With a sample stamped 10:00:05 and ice made at 10:00:06, the app keeps its ice even if
        // the sample shows it running; a sample stamped 10:00:15 decides by itself. Equal times
        // count as newer ice.
        if (sample && madeAt >= sample->timestamp) keeping.insert(name);
    }
    frost().prune(keeping);
    const std::vector<std::string> covered = frost().groupNames();
    // Runs after the prune, so times of names without a group are dropped and the map does not
    // grow with each app ever frozen.
    std::erase_if(iceMadeAt_, [&](const auto& made) { return std::ranges::find(covered, made.first) == covered.end(); });
}

Task<void> WorkloadControl::tickRules() {
    const auto self = lifetime_.ref(*this);
    std::optional<std::string> front = above_ ? above_->frontBundleId() : context_.frontmostBundleId();
    co_await rules_.tick(std::move(front));
    if (self.expired()) co_return;
    rulesState_.setIfChanged(rules_.state());
    if (above_) above_->rulesTicked();
    // above_ is read afresh after the wait, since it may have been replaced or detached. The rules
    // state is already published when the agent rules start.
    Task<void> agents = above_ ? above_->tickAgentRules() : Task<void>();
    if (agents.valid()) co_await std::move(agents);
}

Task<void> WorkloadControl::tickRulesIfNeeded() {
    // All four conditions must hold to skip the tick: with no active rule but one app still under
    // control, the tick runs.
    const bool idle = rulesState_.value().activeCount() == 0 && rules_.controlled().empty() &&
                      !session_.config().value().agentNativeRules &&
                      !(above_ && above_->agentRulesControlling());
    if (idle) co_return;
    co_await tickRules();
}

void WorkloadControl::fire(Task<void> (WorkloadControl::*action)()) {
    if (!context_.shuttingDown().isOpen()) return;
    spawn(context_.executor(), whileAlive(lifetime_.ref(*this), action));
}

void WorkloadControl::startRulesTimer() {
    if (rulesTimer_) return;
    rulesTimer_.emplace(context_.executor(), kRulesInterval, [this] { fire(&WorkloadControl::tickRulesIfNeeded); });
}

void WorkloadControl::startMemoryTimer() {
    // Unlike the rules timer, a second start destroys the running timer and begins a new interval.
    memoryTimer_.emplace(context_.executor(), kMemoryInterval,
                         [this] { fire(&WorkloadControl::refreshMemoryQuietly); });
}

} // namespace qvn
