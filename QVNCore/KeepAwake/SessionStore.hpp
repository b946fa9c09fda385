#pragma once
// The manual keep-awake session of the Mac, the agent wake lease and the
// battery protection around them, and the one live copy of the
// configuration: the only writer of "config.json".
//
// Everything runs on the main executor. The asynchronous operations suspend
// only while they wait for the helper, the power reader, the notifier or a
// sleep, and re-check their state after each wait: a stop that ran
// meanwhile shows as a new generation. A session is saved before the helper
// is asked, so it survives a crash and resumeIfNeeded() picks it up again.
//
// The store is shared: create() hands out the one owning reference, and its
// own tick and grace tasks reach it through weak references.

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/KeepAwake/AgentLeaseOutcome.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/BatteryGuard.hpp"
#include "QVNCore/KeepAwake/BatteryNotice.hpp"
#include "QVNCore/KeepAwake/DisplayAssertion.hpp"
#include "QVNCore/KeepAwake/HelperClient.hpp"
#include "QVNCore/KeepAwake/PowerReading.hpp"
#include "QVNCore/KeepAwake/SessionEngine.hpp"
#include "QVNCore/KeepAwake/SessionNotifying.hpp"
#include "QVNCore/Support/StateLocation.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvn {

class SessionStore : public std::enable_shared_from_this<SessionStore> {
public:
    using WallClock = std::function<WallTime()>;
    using ChangeHandler = std::function<void(const SessionSnapshot&)>;

    // The app passes a HelperClient on the default socket,
    // AppConfig::defaultStoreURL(), a PMSetPowerReader, a DisplayAssertion
    // and its own notifier; tests drive the clock and turn ticking off.
    struct Dependencies {
        std::shared_ptr<HelperSending> helper;
        StateLocation configURL;
        std::shared_ptr<PowerReading> power;
        std::shared_ptr<DisplayAsserting> display;
        std::shared_ptr<SessionNotifying> notifier;
        WallClock clock = systemClock;
        double graceDuration = 60;  // seconds before a critical battery gives sleep back
        bool automaticallyTicks = true;
    };

    // Loads the configuration (the defaults when it cannot be read) and
    // restores the engine from it; asks nothing of the helper yet.
    static std::shared_ptr<SessionStore> create(MainExecutor& executor, Dependencies dependencies);
    ~SessionStore();
    SessionStore(const SessionStore&) = delete;
    SessionStore& operator=(const SessionStore&) = delete;

    static WallTime systemClock() { return std::chrono::system_clock::now(); }

    const StateLocation& configURL() const { return configURL_; }
    const SessionEngine& engine() const { return engine_; }
    SessionSnapshot snapshot() const { return engine_.snapshot(); }
    std::int64_t remaining() const { return engine_.remaining; }
    bool forever() const { return engine_.kind == SessionKind::forever; }
    AppConfig currentConfig() const { return config_; }
    // The text of the last failed helper exchange.
    const std::optional<std::string>& lastError() const { return lastError_; }
    // Why the last save of the configuration failed; nothing once one
    // worked. The in-memory configuration keeps every change either way.
    const std::optional<std::string>& saveFailure() const { return saveFailure_; }
    bool graceActive() const { return graceTask_.has_value(); }
    bool agentLeaseActive() const { return agentLeaseActive_; }
    bool leasesOverriddenUntilNextManualStart() const { return leasesOverridden_; }

    const ChangeHandler& onChange() const { return onChange_; }
    void setOnChange(ChangeHandler handler) { onChange_ = std::move(handler); }

    // Once at launch: brings the helper and the display in line with the
    // persisted session. Never fails.
    Task<void> resumeIfNeeded();
    // Throw SessionError. A start while another one waits for the helper is
    // dropped without an error.
    Task<void> start(std::int64_t seconds);
    Task<void> startForever();
    // Gives sleep back; a non-empty reason is logged. Never fails.
    Task<void> stop(std::string reason);
    // Once when the app quits.
    Task<void> shutdown();
    // Runs on every fifth tick: re-sends DISABLE and checks the battery.
    Task<void> reconcile();
    // Sleep may still be disabled by a switch the helper never confirmed:
    // an ENABLE that failed, or a DISABLE that got no reply and may yet be
    // carried out by a stalled helper. This sends ENABLE for it, unless a
    // session or a live lease wants sleep disabled; until the helper
    // confirms, the next call (the app's health tick), quit or the next
    // launch tries again. Gives the error when that ENABLE timed out, so the
    // caller can tell at once that the helper has stalled.
    Task<std::optional<std::string>> giveBackOwedSleep();
    Task<AgentLeaseOutcome> setAgentLeaseActive(bool active);

    // One per configuration key; each saves at once and never fails.
    void setKeepDisplayAwake(bool value);
    void setBatteryProtect(bool value);
    void setSleepGrace(bool value);
    void setForceSleep(bool value);
    void setBatteryNotify(bool value);
    void setLowMotionInLowPower(bool value);
    void setBatteryWarnPercents(std::vector<std::int64_t> percents);
    void setThermalGuard(bool value);
    void setAgentNativeRules(bool value);
    void setRestoreWindow(bool value);
    void setPinWindow(bool value);
    void setFrostOverlay(bool value);
    void setFrostEffect(FrostEffect value);
    void setFrostVisibility(FrostVisibility value);
    void setFrostAnimation(FrostAnimation value);
    void setSetupCompleted(bool value);
    void setTourSeenVersion(std::string value);
    // The setup sheet finished: setupCompleted on and the tour counted as
    // seen at `tourVersion`, in one save and one report.
    void completeSetup(std::string tourVersion);
    void setLanguage(AppLanguage value);
    void setUIWritingStyle(UIWritingStyle value);
    void setAppIconVariant(AppIconVariant value);
    void setBackpack(BackpackSettings value);
    void setWindowBounds(std::optional<WindowBounds> value);
    void setHelperInstalled(bool value);
    void setNuclearSudoInstalled(bool value);

private:
    // The outcome of one helper exchange: the reply, or the description of
    // the error it threw.
    struct Exchange {
        bool succeeded = false;
        std::string text;
        bool timedOut = false;
    };

    SessionStore(MainExecutor& executor, Dependencies dependencies);

    // Common steps.
    // A failure is logged and kept, never thrown.
    void saveConfig(FileSync sync = FileSync::disk);
    void applyDisplayState();
    void publish();
    void goIdle();
    // Saves the idle session keys when they no longer say whether sleep is
    // owed; true when it saved.
    bool keepOwedSleepOnRecord();
    Task<Exchange> exchange(std::string word);
    void recordOutcome(const Exchange& outcome);
    bool liveLease() const { return agentLeaseActive_ && !leasesOverridden_; }
    void copySessionToConfig();

    Task<void> resumeIdle();
    Task<void> beginSession(std::optional<std::int64_t> seconds);

    // Ticking.
    static Task<void> tickLoop(std::weak_ptr<SessionStore> weakStore, MainExecutor& executor,
                               CancellationToken cancel);
    void startTimerIfNeeded();
    void cancelTimer();
    Task<void> tick();
    Task<void> expireSession();
    void finishExpiry();

    // Leases and the battery.
    AgentLeaseOutcome leaseOutcome() const;
    Task<void> syncSleepToLeaseState();
    Task<void> checkBattery();
    Task<void> postBatteryNotices(bool onAC, std::optional<std::int64_t> percent, BatteryAction action);
    Task<void> post(BatteryNotice notice);
    static Task<void> graceRun(std::weak_ptr<SessionStore> weakStore, MainExecutor& executor, Duration delay,
                               CancellationToken cancel);
    void startGrace();
    void cancelGrace();
    Task<void> finishGrace(PowerSnapshot power);
    Task<void> restoreSleepForBattery();

    // Saves and publishes after a setter changed the configuration.
    void settingChanged();

    MainExecutor& executor_;
    const StateLocation configURL_;
    SessionEngine engine_;
    std::optional<std::string> lastError_;
    std::optional<std::string> saveFailure_;
    ChangeHandler onChange_;
    std::shared_ptr<HelperSending> helper_;
    std::shared_ptr<PowerReading> power_;
    std::shared_ptr<DisplayAsserting> display_;
    std::shared_ptr<SessionNotifying> notifier_;
    WallClock clock_;
    double graceDuration_;
    bool automaticallyTicks_;
    AppConfig config_;
    std::optional<SpawnHandle<void>> timerTask_;
    std::optional<SpawnHandle<void>> graceTask_;
    std::int64_t tickCount_ = 0;
    bool isStarting_ = false;
    std::set<std::int64_t> notifiedBatteryPercents_;
    std::int64_t generation_ = 0;
    // Counts starts, so a stop can tell that a newer start began while it
    // waited (the generation only ever moves on a stop).
    std::int64_t startsBegun_ = 0;
    int stopsInFlight_ = 0;
    bool agentLeaseActive_ = false;
    bool leasesOverridden_ = false;
    // Sleep may be disabled with nothing wanting it: set by an ENABLE that
    // failed and by a DISABLE that got no reply, cleared by any DISABLE or
    // ENABLE that the helper confirmed. While the session is idle the saved
    // keys carry it (isAwake true, no time left), so it outlives the app.
    bool sleepOwed_ = false;
};

} // namespace qvn
