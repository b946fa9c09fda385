#pragma once
// Backpack Mode: every 5 seconds while it is enabled, a tick samples the
// apps, asks the Backpack policy what to do, lowers and pauses apps, gives
// sleep back at critical heat, undoes its own changes once the Mac has
// cooled down or the mode is off, publishes its status and notifies the
// user. It also holds what the ticks read of the machine (temperature,
// lid, host load) and the thermal guard with its published level.
//
// A tick acts only while the shutting-down gate is open; after each wait it
// reads the gate and the setting again, and stops carrying out its plan
// once either says stop, ending with a release when the mode was switched
// off. A release runs whatever the gate says: it gives back. Ticks are not
// serialised: one waiting on a slow freeze can overlap the next. Every
// tick, release and timer firing holds this part through its lifetime and
// ends without acting once it is gone. Main executor only.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/KeepAwake/BackpackPolicy.hpp"
#include "QVNCore/KeepAwake/LidStateReading.hpp"
#include "QVNCore/KeepAwake/SessionStore.hpp"
#include "QVNCore/KeepAwake/ThermalGuard.hpp"
#include "QVNCore/Workload/AppFreezing.hpp"
#include "QVNCore/Workload/BackpackStatus.hpp"
#include "QVNCore/Workload/SystemLoadReading.hpp"
#include "QVNCore/Workload/TemperatureReading.hpp"
#include "QVNCore/Workload/ThermalLevel.hpp"

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace qvn {

class BackpackControl {
public:
    static constexpr Duration kInterval = std::chrono::seconds(5);
    // The "Backpack Mode active" notice comes at most this often.
    static constexpr Duration kNotifyInterval = std::chrono::seconds(300);

    // What the part reads and acts through besides the parts below it.
    struct Uses {
        // What the mode samples, pauses and resumes through; the workload's
        // sampler when empty.
        std::shared_ptr<AppFreezing> freezer;
        std::shared_ptr<SystemLoadReading> systemLoad;
        SessionStore::WallClock clock = SessionStore::systemClock;
        // Nothing when the machine's sensor cannot be opened.
        std::function<std::unique_ptr<TemperatureReading>()> openTemperatureSensor;
        std::shared_ptr<const LidStateReading> lidState;
        std::shared_ptr<ThermalStateProviding> thermalState;
    };

    BackpackControl(AppContext& context, SessionControl& session, WorkloadControl& workload, Uses uses);
    BackpackControl(const BackpackControl&) = delete;
    BackpackControl& operator=(const BackpackControl&) = delete;

    // Nothing without a reading.
    const Published<std::optional<double>>& temperatureC() const { return temperatureC_; }
    // Nothing when the machine cannot tell.
    const Published<std::optional<bool>>& lidClosed() const { return lidClosed_; }
    // Reads both again, publishing each when it differs.
    void readSensors();
    // The thermal level, then the temperature and lid readings, each
    // published when it differs.
    void syncHealth() {
        syncThermalLevel();
        readSensors();
    }

    // Opened on first use and kept: the machine's sensor, or one that never
    // gives a reading when the sensor cannot be opened.
    TemperatureReading& temperatureSensor();

    // What Backpack Mode is doing, for the views; the off status at first.
    const Published<BackpackStatus>& backpackStatus() const { return status_; }
    // The apps Backpack Mode paused and has not released, and the pids it
    // lowered to eco.
    const std::set<std::string>& backpackFrozen() const { return frozen_; }
    const std::set<pid_t>& backpackBiasedPids() const { return biasedPids_; }

    // Nothing while the timer runs.
    void startBackpackTimer();
    void stopBackpackTimer() { backpackTimer_.reset(); }
    bool hasBackpackTimer() const { return backpackTimer_.has_value(); }

    // One round of Backpack Mode: with the mode off, undoes what it still
    // holds and publishes the off status; on, samples, plans, acts and
    // publishes. Nothing while the shutting-down gate is closed.
    Task<void> backpackTick();
    // Resumes the apps Backpack Mode paused and gives its lowered pids full;
    // an app that does not resume stays Backpack's, to be tried again.
    Task<void> releaseBackpack();
    // The bundle ids the policy must never touch, read afresh.
    BackpackPolicy::NameSet protectedBundleIds() const;

    // Saves the settings, runs the timer exactly while the mode is enabled
    // and spawns one tick without waiting for it: switched off, that tick
    // gives back what the mode still holds.
    void setBackpack(BackpackSettings settings);
    // Present from construction on, started by the app once launched. It
    // acts only while thermalGuardEnabled() says so.
    ThermalGuard& thermalGuard() { return thermal_; }
    const ThermalGuard& thermalGuard() const { return thermal_; }
    // The setting is on and the shutting-down gate open.
    bool thermalGuardEnabled() const;
    // One thermal-guard step now, so a changed guard setting takes effect
    // before the guard's own timer fires.
    Task<void> stepThermalGuard();
    // The level the guard read last, for the views and the ticks; what the
    // system said at construction until synced.
    const Published<ThermalLevel>& thermalLevel() const { return thermalLevel_; }
    // Publishes the guard's level when it differs.
    void syncThermalLevel() { thermalLevel_.setIfChanged(thermal_.level()); }

private:
    // The snapshot tool's fixtures set published fields as they stand.
    friend class PartFixtureAccess;
    using Self = LifetimeRef<BackpackControl>;
    struct Round;

    static Task<void> tick(Self self);
    static Task<void> release(Self self);
    // After a wait: whether the tick goes on. Once the mode is off it does
    // not, and first gives back what it holds; once the gate is closed it
    // does not either.
    static Task<bool> goesOn(Self self);
    // Carries out the plan's commands in order, while the mode stays on and
    // the gate open; false once either said stop.
    static Task<bool> carryOut(Self self, Round& round);
    static Task<void> lowerPriority(Self self, Round& round, std::vector<std::string> names);
    static Task<void> freeze(Self self, Round& round, std::vector<std::string> names);
    static Task<void> restoreSleep(Self self, Round& round);
    static Task<void> notifyActive(Self self, const Round& round);
    static Task<void> post(std::shared_ptr<SystemNotifier> notifier, std::string title, std::string body);

    ThermalGuard::Dependencies thermalGuardDependencies(std::shared_ptr<ThermalStateProviding> thermalState);
    const BackpackSettings& settings() const { return session_.config().value().backpack; }
    // The mode is on and the gate open.
    bool mayAct() const;
    bool holdsAnything() const { return wasActive_ || !frozen_.empty() || !biasedPids_.empty(); }
    BackpackPolicy::Input gatherInput(Round& round);
    void publishOff();
    void publish(const Round& round);

    AppContext& context_;
    SessionControl& session_;
    WorkloadControl& workload_;
    std::shared_ptr<AppFreezing> freezer_;
    std::shared_ptr<SystemLoadReading> systemLoad_;
    SessionStore::WallClock clock_;
    std::function<std::unique_ptr<TemperatureReading>()> openTemperatureSensor_;
    std::unique_ptr<TemperatureReading> temperatureSensor_;
    std::shared_ptr<const LidStateReading> lidState_;

    Published<std::optional<double>> temperatureC_;
    Published<std::optional<bool>> lidClosed_;
    Published<BackpackStatus> status_;

    // Between ticks: the last plan was triggered, or a release left apps
    // paused.
    bool wasActive_ = false;
    std::set<std::string> frozen_;
    std::set<pid_t> biasedPids_;
    std::optional<TimePoint> lastNotify_;

    std::optional<RepeatingTimer> backpackTimer_;
    ThermalGuard thermal_;
    Published<ThermalLevel> thermalLevel_;
    Lifetime lifetime_;
};

} // namespace qvn
