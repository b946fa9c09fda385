// The wake lease and the battery protection of the session store.

#include "QVNCore/KeepAwake/SessionStore.hpp"

#include "QVNCore/Async/Sleep.hpp"

#include <algorithm>
#include <chrono>

namespace qvn {

namespace {

constexpr const char* kManualSession = "manual session active";
constexpr const char* kSleepNowOverride = "sleep now override";
constexpr const char* kBatteryCritical = "battery critical";
constexpr std::int64_t kCriticalPercent = 2;

// An unreadable charge does not count as critical here, unlike at the end of a grace period: off
// the charger 2 percent is critical, while 3 percent or an unknown charge is not.
bool knownCritical(const PowerSnapshot& power) {
    return !power.onAC && power.percent && *power.percent <= kCriticalPercent;
}

} // namespace

// MARK: the lease

AgentLeaseOutcome SessionStore::leaseOutcome() const {
    // The session is reported ahead of the override, and both ahead of lastError_, so a caller
    // sees a helper failure only when the lease itself decides about sleep.
    if (engine_.isActive()) return {false, kManualSession};
    if (leasesOverridden_) return {false, kSleepNowOverride};
    return {agentLeaseActive_ && !lastError_, lastError_};
}

// Records the wish, then sends DISABLE or ENABLE through exchange() unless a session or an
// override is in charge. State may change at each co_await, so it is compared again with what was
// read before the wait.
Task<AgentLeaseOutcome> SessionStore::setAgentLeaseActive(bool active) {
    // Held in the coroutine's frame, this keeps the store alive across the waits even if the
    // caller drops it. The store must therefore be owned by a shared_ptr.
    const auto keepAlive = shared_from_this();
    if (active == agentLeaseActive_) {
        // A repeated request sends no command; it only makes sure the timer runs while the lease
        // is in charge.
        if (active && !engine_.isActive() && !leasesOverridden_) startTimerIfNeeded();
        if (engine_.isActive()) co_return AgentLeaseOutcome{false, kManualSession};
        if (active && leasesOverridden_) co_return AgentLeaseOutcome{false, kSleepNowOverride};
        co_return AgentLeaseOutcome{agentLeaseActive_ && !lastError_, lastError_};
    }
    // Set before the first wait, so that an opposite call arriving while this one is suspended
    // shows up in the comparison after the exchange.
    agentLeaseActive_ = active;
    // The manual session holds sleep off and its end decides; an override
    // ignores leases altogether.
    if (engine_.isActive()) co_return AgentLeaseOutcome{false, kManualSession};
    if (leasesOverridden_) co_return AgentLeaseOutcome{false, kSleepNowOverride};

    const std::int64_t generation = generation_;
    Exchange switched;
    if (active) {
        const PowerSnapshot power = co_await power_->snapshot();
        // Nothing has been sent yet, so when the state moved during the reading there is nothing
        // to undo.
        if (generation != generation_ || engine_.isActive() || leasesOverridden_) {
            co_return AgentLeaseOutcome{false, engine_.isActive() ? kManualSession : kSleepNowOverride};
        }
        if (knownCritical(power)) {
            // Refusing the lease also sets the override: until that is cleared, further requests
            // are answered with it and send no command.
            agentLeaseActive_ = false;
            leasesOverridden_ = true;
            cancelTimer();
            publish();
            co_return AgentLeaseOutcome{false, kBatteryCritical};
        }
        switched = co_await exchange("DISABLE");
    } else {
        switched = co_await exchange("ENABLE");
    }

    // The command succeeded but the state has moved on, for instance a release came in while
    // DISABLE was under way. Sleep is then set from the present state rather than from this call's
    // argument.
    if (switched.succeeded && (generation != generation_ || engine_.isActive() || leasesOverridden_ ||
                               agentLeaseActive_ != active)) {
        co_await syncSleepToLeaseState();
        co_return leaseOutcome();
    }
    // A failed activation keeps the lease wanted and ticking, so reconcile()
    // retries DISABLE; a failed release stays on record for the health tick
    // and the next launch.
    recordOutcome(switched);
    if (active) {
        startTimerIfNeeded();
    } else {
        cancelTimer();
        tickCount_ = 0;
        keepOwedSleepOnRecord();
    }
    publish();
    // The text of this very exchange is returned, not whatever lastError_ holds by now.
    if (!switched.succeeded) co_return AgentLeaseOutcome{false, switched.text};
    co_return leaseOutcome();
}

// Sends the command that matches the state at the moment of the call. If the generation moves
// during the exchange, a newer operation is in charge, and its timer and records are left alone.
Task<void> SessionStore::syncSleepToLeaseState() {
    const std::int64_t generation = generation_;
    co_await exchange(engine_.isActive() || liveLease() ? "DISABLE" : "ENABLE");
    if (generation != generation_) co_return;
    if (!engine_.isActive() && !liveLease()) cancelTimer();
    keepOwedSleepOnRecord();
    publish();
}

// MARK: the battery

Task<void> SessionStore::checkBattery() {
    if (!engine_.isActive() && !liveLease()) co_return;
    const PowerSnapshot power = co_await power_->snapshot();
    // Asked again because the session or the lease may have ended while the power was being read.
    if (!engine_.isActive() && !liveLease()) co_return;

    // A lease alone is always protected and never waits for a charger.
    const bool leaseOnly = !engine_.isActive();
    // With batteryProtect off and only a lease held, the second argument is still true and the
    // third false: protected, without grace. A session gets a grace period only when sleepGrace
    // and forceSleep are both on.
    const BatteryAction action =
        BatteryGuard::evaluate(power, config_.batteryProtect || leaseOnly,
                               config_.sleepGrace && config_.forceSleep && !leaseOnly, graceTask_.has_value());
    // Notices go out before the action, because restoreNow drops the lease and stops the session,
    // and without either of them postBatteryNotices() stays silent.
    co_await postBatteryNotices(power.onAC, power.percent, action);

    switch (action) {
    case BatteryAction::restoreNow:
        co_await restoreSleepForBattery();
        break;
    case BatteryAction::cancelGrace:
        cancelGrace();
        // Power is announced as restored only when that is known; off the charger with an
        // unreadable charge, the grace period ends silently.
        if ((power.onAC || (power.percent && *power.percent > kCriticalPercent)) && config_.batteryNotify) {
            co_await post(BatteryNoticeBuilder::powerRestored(power.onAC));
        }
        break;
    case BatteryAction::beginGrace:
        // The notices were awaited, so the session may be gone or a grace period begun since the
        // action was chosen.
        if (engine_.isActive() && !graceTask_) startGrace();
        break;
    case BatteryAction::none:
        break;
    }
}

Task<void> SessionStore::postBatteryNotices(bool onAC, std::optional<std::int64_t> percent, BatteryAction action) {
    const auto& thresholds = config_.batteryWarnPercents;
    // With thresholds 10 and 20 the ceiling is 20: a charge of 21 clears the record, 15 does not.
    // Without thresholds the ceiling is the critical 2.
    const std::int64_t ceiling =
        std::max(kCriticalPercent, thresholds.empty() ? kCriticalPercent : *std::ranges::max_element(thresholds));
    // Charging, or back above every threshold: the next discharge warns again.
    if (onAC || percent.value_or(100) > ceiling) notifiedBatteryPercents_.clear();

    if (!config_.batteryNotify || (!engine_.isActive() && !liveLease()) || onAC || !percent) co_return;
    const std::int64_t current = *percent;

    std::vector<std::int64_t> ascending = thresholds;
    std::ranges::sort(ascending);
    ascending.erase(std::unique(ascending.begin(), ascending.end()), ascending.end());
    for (const std::int64_t threshold : ascending) {
        // With thresholds 10 and 20, a charge of 15 matches only 20, and 12 then stays quiet
        // because 20 is on record. At 2 or below, the critical notice replaces the warnings.
        if (current > kCriticalPercent && threshold > kCriticalPercent && current <= threshold &&
            !notifiedBatteryPercents_.contains(threshold)) {
            co_await post(BatteryNoticeBuilder::warning(current, config_.batteryProtect));
            // Recorded even when the notice could not be shown, since post() swallows that
            // failure; it is not tried again during this discharge.
            notifiedBatteryPercents_.insert(threshold);
        }
    }
    if (current <= kCriticalPercent && !notifiedBatteryPercents_.contains(kCriticalPercent)) {
        co_await post(BatteryNoticeBuilder::critical(current, config_.batteryProtect, config_.forceSleep,
                                                     action == BatteryAction::beginGrace));
        notifiedBatteryPercents_.insert(kCriticalPercent);
    }
}

Task<void> SessionStore::post(BatteryNotice notice) {
    // A notice that cannot be shown changes nothing.
    try {
        co_await notifier_->notify(std::move(notice.title), std::move(notice.body));
    } catch (const std::exception&) {
    }
}

// MARK: the grace period

void SessionStore::startGrace() {
    // A negative duration counts as zero.
    const Duration delay = std::chrono::duration_cast<Duration>(
        std::chrono::duration<double>(std::max(0.0, graceDuration_)));
    // graceRun() takes all it needs as parameters, so its frame does not depend on this lambda's
    // captures. Only the executor is held by reference and must outlive the task.
    graceTask_ = spawn(executor_, [weakStore = weak_from_this(), &executor = executor_, delay](CancellationToken cancel) {
        return graceRun(weakStore, executor, delay, std::move(cancel));
    });
}

// Holds the store weakly across each wait: a store dropped meanwhile ends
// the grace period without a word to the helper.
Task<void> SessionStore::graceRun(std::weak_ptr<SessionStore> weakStore, MainExecutor& executor, Duration delay,
                                  CancellationToken cancel) {
    co_await sleepFor(executor, delay, cancel);
    std::shared_ptr<PowerReading> power;
    if (const auto store = weakStore.lock()) {
        // Cleared as soon as the wait is over, so graceTask_ has a value only for a grace period
        // still waiting, which is what checkBattery() tells the guard.
        store->graceTask_.reset();
        if (!store->engine_.isActive() && !store->liveLease()) co_return;
        // A shared pointer of its own lets the reading finish without keeping the store alive.
        power = store->power_;
    } else {
        co_return;
    }
    const PowerSnapshot snapshot = co_await power->snapshot();
    if (const auto store = weakStore.lock()) co_await store->finishGrace(snapshot);
}

void SessionStore::cancelGrace() {
    if (graceTask_) graceTask_->cancel();
    graceTask_.reset();
}

Task<void> SessionStore::finishGrace(PowerSnapshot power) {
    // The session or lease may have ended during the last power reading.
    if (!engine_.isActive() && !liveLease()) co_return;
    // At the end of the wait, a charge that cannot be read counts as critical.
    const bool stillCritical = !power.onAC && (!power.percent || *power.percent <= kCriticalPercent);
    if (!stillCritical) {
        if (config_.batteryNotify) co_await post(BatteryNoticeBuilder::powerRestored(true));
        co_return;
    }
    if (config_.batteryNotify) co_await post(BatteryNoticeBuilder::graceEnded(config_.forceSleep));
    co_await restoreSleepForBattery();
}

Task<void> SessionStore::restoreSleepForBattery() {
    // Read before stop() suspends, so a setting changed meanwhile does not alter this run.
    const bool forceSleep = config_.forceSleep;
    // The lease is dropped first, so that what runs during stop() no longer finds it wanted.
    // SLEEPNOW follows only after stop() has finished.
    agentLeaseActive_ = false;
    co_await stop("critical battery");
    if (forceSleep) co_await exchange("SLEEPNOW");
}

} // namespace qvn
