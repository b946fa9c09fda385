#include "QVNCore/KeepAwake/SessionStore.hpp"

#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/KeepAwake/SessionError.hpp"
#include "QVNCore/Support/ConfigFolder.hpp"
#include "QVNCore/Support/Log.hpp"
#include "platform/Environment.hpp"

namespace qvn {

namespace {

constexpr const char* kDisplayReason = "Quorvane keeps the display awake";

void logMessage(const std::string& message) { logLine("[QVN] " + message); }

// Resets the flag however the start ends, a thrown error included.
class StartInProgress {
public:
    explicit StartInProgress(bool& flag) : flag_(flag) { flag_ = true; }
    ~StartInProgress() { flag_ = false; }
    StartInProgress(const StartInProgress&) = delete;
    StartInProgress& operator=(const StartInProgress&) = delete;

private:
    bool& flag_;
};

// The keys that mirror the session; everything else in the record belongs
// to the setters.
struct SessionKeys {
    bool isAwake;
    std::int64_t remaining;
    std::int64_t totalDuration;

    static SessionKeys idle() { return {false, 0, 0}; }
    static SessionKeys of(const AppConfig& config) {
        return {config.isAwake, config.remaining, config.totalDuration};
    }

    void writeTo(AppConfig& config) const {
        config.isAwake = isAwake;
        config.remaining = remaining;
        config.totalDuration = totalDuration;
    }
};

} // namespace

std::shared_ptr<SessionStore> SessionStore::create(MainExecutor& executor, Dependencies dependencies) {
    return std::shared_ptr<SessionStore>(new SessionStore(executor, std::move(dependencies)));
}

SessionStore::SessionStore(MainExecutor& executor, Dependencies dependencies)
    : executor_(executor),
      configURL_(std::move(dependencies.configURL)),
      helper_(std::move(dependencies.helper)),
      power_(std::move(dependencies.power)),
      display_(std::move(dependencies.display)),
      notifier_(std::move(dependencies.notifier)),
      clock_(std::move(dependencies.clock)),
      graceDuration_(dependencies.graceDuration),
      automaticallyTicks_(dependencies.automaticallyTicks),
      config_(AppConfig::loadOrDefaults(configURL_)) {
    // A grace period means nothing without forced sleep; the file keeps the
    // flag until the next save.
    if (!config_.forceSleep && config_.sleepGrace) config_.sleepGrace = false;
    engine_.restore(config_.isAwake, config_.remaining, config_.totalDuration, clock_());
    sleepOwed_ = config_.isAwake && !engine_.isActive();
}

// The tasks would otherwise keep waking up for a store that is gone.
SessionStore::~SessionStore() {
    cancelTimer();
    cancelGrace();
}

// MARK: common steps

void SessionStore::saveConfig(FileSync sync) {
    try {
        config_.save(configURL_, sync);
        saveFailure_.reset();
    } catch (const FolderRemoved& error) {
        // The folder said so itself, once.
        saveFailure_ = error.what();
    } catch (const std::exception& error) {
        // A session saves every second: a failure that stays is told once.
        if (saveFailure_ != error.what()) logMessage(std::string("config save failed: ") + error.what());
        saveFailure_ = error.what();
    }
}

void SessionStore::applyDisplayState() {
    display_->setDisplayAwake(engine_.isActive() && config_.keepDisplayAwake, kDisplayReason);
}

void SessionStore::publish() {
    if (onChange_) onChange_(snapshot());
}

// Sleep the helper has not confirmed giving back stays on record as a
// session with no time left, which the next launch ends by sending ENABLE.
void SessionStore::goIdle() {
    engine_.stop();
    SessionKeys{sleepOwed_, 0, 0}.writeTo(config_);
}

void SessionStore::copySessionToConfig() {
    config_.remaining = engine_.remaining;
    config_.totalDuration = engine_.totalDuration;
}

Task<SessionStore::Exchange> SessionStore::exchange(std::string word) {
    const bool enabling = word == "ENABLE";
    const bool disabling = word == "DISABLE";
    Exchange outcome;
    bool unanswered = false;
    try {
        std::string reply = co_await helper_->send(std::move(word));
        outcome = Exchange{true, std::move(reply), false};
    } catch (const HelperError& error) {
        outcome = Exchange{false, error.what(), error.kind() == HelperError::Kind::timeout};
        // The helper may have read the word and be carrying it out.
        unanswered = error.kind() == HelperError::Kind::timeout || error.kind() == HelperError::Kind::noReply;
    } catch (const std::exception& error) {
        outcome = Exchange{false, error.what(), false};
    }
    // The helper carries requests out in the order they came, so the switch
    // it confirmed last is how sleep stands.
    if (outcome.succeeded && (enabling || disabling)) sleepOwed_ = false;
    if (!outcome.succeeded && (enabling || (disabling && unanswered))) sleepOwed_ = true;
    co_return outcome;
}

Task<std::optional<std::string>> SessionStore::giveBackOwedSleep() {
    if (!sleepOwed_ || isStarting_ || engine_.isActive() || liveLease()) co_return std::nullopt;
    const auto keepAlive = shared_from_this();
    const std::int64_t generation = generation_;
    const Exchange enabled = co_await exchange("ENABLE");
    if (!enabled.succeeded) co_return enabled.timedOut ? std::optional(enabled.text) : std::nullopt;
    logMessage("gave back sleep that the helper had not confirmed");
    // A start or a lease that came during the exchange wants sleep disabled,
    // unless a stop came after it.
    if (engine_.isActive() || liveLease()) {
        if (generation == generation_) co_await exchange("DISABLE");
        co_return std::nullopt;
    }
    if (keepOwedSleepOnRecord()) publish();
    co_return std::nullopt;
}

bool SessionStore::keepOwedSleepOnRecord() {
    if (engine_.isActive() || config_.isAwake == sleepOwed_) return false;
    goIdle();
    saveConfig();
    return true;
}

void SessionStore::recordOutcome(const Exchange& outcome) {
    if (outcome.succeeded) {
        lastError_.reset();
    } else {
        lastError_ = outcome.text;
    }
}

// MARK: resume

Task<void> SessionStore::resumeIfNeeded() {
    const auto keepAlive = shared_from_this();
    engine_.restore(config_.isAwake, config_.remaining, config_.totalDuration, clock_());

    if (config_.isAwake && !engine_.isActive()) {
        // The session ran out on disk while the app was not running, or
        // ended without the helper confirming that sleep came back.
        const std::int64_t generation = generation_;
        const Exchange enabled = co_await exchange("ENABLE");
        recordOutcome(enabled);
        // A stop that came since has asked for sleep back after this ENABLE
        // and decides; a DISABLE now would reach the helper after it.
        if (generation != generation_) co_return;
        if (engine_.isActive()) {
            // A start ran during the exchange and owns the session now.
            co_await exchange("DISABLE");
            applyDisplayState();
            publish();
            startTimerIfNeeded();
            co_return;
        }
        goIdle();
        saveConfig();
        if (!enabled.succeeded) {
            // The helper does not answer: asking for its flag would wait
            // out another time-out. The health tick tries again.
            applyDisplayState();
            publish();
            co_return;
        }
    } else if (engine_.isActive()) {
        const std::int64_t generation = generation_;
        const Exchange disabled = co_await exchange("DISABLE");
        if (disabled.succeeded && (generation != generation_ || !engine_.isActive())) {
            co_await exchange("ENABLE");
            co_return;
        }
        // A failed DISABLE keeps the session; reconcile() retries it.
        recordOutcome(disabled);
        applyDisplayState();
        publish();
        startTimerIfNeeded();
        co_return;
    }
    co_await resumeIdle();
}

Task<void> SessionStore::resumeIdle() {
    // A private configuration folder means a test or a second instance,
    // which must not take the machine's sleep flag from anybody.
    if (!platform::environmentValue(kConfigDirVariable)) {
        const Exchange status = co_await exchange("STATUS");
        bool sleepDisabled = false;
        if (status.succeeded) {
            try {
                sleepDisabled = HelperClient::parseFlag(status.text);
            } catch (const HelperError&) {
            }
        }
        if (sleepDisabled && !engine_.isActive()) {
            co_await exchange("ENABLE");
            logMessage("cleared a stale sleep-disabled flag with no session");
            keepOwedSleepOnRecord();
        }
    }
    applyDisplayState();
    publish();
}

// MARK: start and stop

Task<void> SessionStore::start(std::int64_t seconds) {
    if (seconds < 1) throw SessionError::invalidDuration();
    co_await beginSession(seconds);
}

Task<void> SessionStore::startForever() { co_await beginSession(std::nullopt); }

Task<void> SessionStore::beginSession(std::optional<std::int64_t> seconds) {
    if (isStarting_) co_return;
    const auto keepAlive = shared_from_this();
    const StartInProgress starting(isStarting_);
    ++startsBegun_;
    leasesOverridden_ = false;
    notifiedBatteryPercents_.clear();
    // A stop still waiting for the helper has already ended the old
    // session, so a failed start falls back to idle, not to that session.
    const bool stopPending = stopsInFlight_ > 0;
    const SessionEngine engineBefore = stopPending ? SessionEngine{} : engine_;
    const SessionKeys keysBefore = stopPending ? SessionKeys::idle() : SessionKeys::of(config_);
    const std::int64_t generation = generation_;

    if (seconds) {
        engine_.startTimed(*seconds, clock_());
    } else {
        engine_.startForever(clock_());
    }
    config_.isAwake = true;
    copySessionToConfig();
    saveConfig();

    const Exchange disabled = co_await exchange("DISABLE");
    const bool superseded = generation != generation_;
    if (superseded) {
        // The stop that overtook this start decided the state.
        if (disabled.succeeded) co_await exchange("ENABLE");
        throw SessionError::helperUnavailable("Start cancelled.");
    }
    if (!disabled.succeeded) {
        // Only the session is undone: a setter called during the wait has
        // already reported success and stays.
        if (engineBefore.isActive()) {
            engine_ = engineBefore;
            keysBefore.writeTo(config_);
        } else {
            // A DISABLE that got no reply may yet be carried out.
            goIdle();
        }
        saveConfig();
        lastError_ = disabled.text;
        applyDisplayState();
        publish();
        // A lease declared while the start waited is live now; its ticks
        // keep retrying DISABLE for it.
        if (liveLease()) startTimerIfNeeded();
        throw SessionError::helperUnavailable(disabled.text);
    }
    lastError_.reset();
    applyDisplayState();
    publish();
    startTimerIfNeeded();
}

Task<void> SessionStore::stop(std::string reason) {
    const auto keepAlive = shared_from_this();
    const std::int64_t generation = ++generation_;
    cancelTimer();
    tickCount_ = 0;
    cancelGrace();
    leasesOverridden_ = true;
    const std::int64_t startsBefore = startsBegun_;
    ++stopsInFlight_;
    const Exchange enabled = co_await exchange("ENABLE");
    --stopsInFlight_;
    recordOutcome(enabled);
    if (startsBegun_ != startsBefore && engine_.isActive()) {
        // The user started again while sleep was being given back: the new
        // session owns the state. A start that already finished may have had
        // its DISABLE reach the helper before this ENABLE, so say it again;
        // one still waiting decides for itself, and a stop that came since
        // decides for both.
        if (!isStarting_ && generation == generation_) co_await exchange("DISABLE");
        co_return;
    }
    goIdle();
    applyDisplayState();
    saveConfig();
    publish();
    if (!reason.empty()) logMessage("session stopped: " + reason);
}

Task<void> SessionStore::shutdown() {
    if (engine_.isActive() || config_.isAwake || agentLeaseActive_ || sleepOwed_) co_await stop("quit");
}

// MARK: ticking

void SessionStore::startTimerIfNeeded() {
    if (!automaticallyTicks_ || timerTask_) return;
    timerTask_ = spawn(executor_, [weakStore = weak_from_this(), &executor = executor_](CancellationToken cancel) {
        return tickLoop(weakStore, executor, std::move(cancel));
    });
}

void SessionStore::cancelTimer() {
    if (timerTask_) timerTask_->cancel();
    timerTask_.reset();
}

// The pause runs from the end of one tick to the start of the next; the
// engine's whole-second accounting keeps the countdown true to the clock.
Task<void> SessionStore::tickLoop(std::weak_ptr<SessionStore> weakStore, MainExecutor& executor,
                                  CancellationToken cancel) {
    while (!cancel.isCancelled()) {
        co_await sleepFor(executor, std::chrono::seconds(1), cancel);
        if (const auto store = weakStore.lock()) co_await store->tick();
    }
}

Task<void> SessionStore::tick() {
    if (engine_.isActive()) {
        const SessionSnapshot before = engine_.snapshot();
        const bool expired = engine_.advance(clock_());
        if (expired || engine_.snapshot() != before) {
            copySessionToConfig();
            // A second counted down leaves its rename to the system's
            // write-back: the file is whole on the disk before it replaces
            // the old one, so a power loss brings back this second or an
            // earlier one, and the next second replaces it anyway. Every
            // other save, the start of the session included, syncs the
            // rename too.
            saveConfig(expired ? FileSync::disk : FileSync::content);
            publish();
        }
        if (expired) {
            co_await expireSession();
            co_return;
        }
    } else if (!liveLease()) {
        cancelTimer();
        co_return;
    }
    ++tickCount_;
    if (tickCount_ % 5 == 0) co_await reconcile();
}

Task<void> SessionStore::expireSession() {
    const std::int64_t generation = generation_;
    cancelTimer();
    if (!liveLease()) {
        recordOutcome(co_await exchange("ENABLE"));
        if (generation != generation_) co_return;
        if (engine_.isActive()) {
            // A start during the exchange owns sleep now.
            co_await exchange("DISABLE");
            co_return;
        }
        if (liveLease()) co_await exchange("DISABLE");
    }
    finishExpiry();
}

void SessionStore::finishExpiry() {
    goIdle();
    applyDisplayState();
    saveConfig();
    publish();
    // A lease that outlives the session still needs its ticks.
    if (engine_.isActive() || liveLease()) startTimerIfNeeded();
}

Task<void> SessionStore::reconcile() {
    if (!engine_.isActive() && !liveLease()) co_return;
    const auto keepAlive = shared_from_this();
    const std::int64_t generation = generation_;
    const Exchange disabled = co_await exchange("DISABLE");
    if (!disabled.succeeded) {
        if (lastError_ != disabled.text) {
            lastError_ = disabled.text;
            publish();
        }
        co_await checkBattery();
        co_return;
    }
    if (generation != generation_ || (!engine_.isActive() && !liveLease())) {
        co_await exchange("ENABLE");
        co_return;
    }
    if (lastError_) {
        lastError_.reset();
        publish();
    }
    co_await checkBattery();
}

} // namespace qvn
