#pragma once
// Keeps a warm Mac from getting hotter because of background work: while the
// system reports serious or critical pressure and the user allows it, the
// busiest background apps go to eco through the rules store, pinned, and
// the user hears of it at most once every five minutes. Once the pressure
// falls to fair or the guard is switched off, every pinned process goes
// back to full.
//
// Main thread only. A step suspends while it waits for the sample, the
// rules store and the notice; steps that start meanwhile (the timer, a
// thermal change, the app) return at once, so at most one runs and none
// queues. The timer and the change reports stop with the guard, and a step
// under way when the guard goes ends without acting.

#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/KeepAwake/SessionNotifying.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "QVNCore/Workload/SampleProviding.hpp"
#include "QVNCore/Workload/ThermalStateProviding.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

class ThermalGuard {
public:
    static constexpr double cpuThreshold = 8.0; // percent of one core
    static constexpr std::size_t maxDemotions = 3;
    static constexpr Duration notifyInterval = std::chrono::seconds(300);
    static constexpr Duration stepInterval = std::chrono::seconds(30);

    struct Dependencies {
        RulesStore& rules;
        std::shared_ptr<SampleProviding> sampler;
        std::shared_ptr<ThermalStateProviding> thermal;
        std::shared_ptr<SessionNotifying> notifier;
        std::function<bool()> enabled;
        std::function<std::optional<std::string>()> frontBundleId;
        std::function<bool(const std::string&)> hasRule;
        std::function<TimePoint()> now;
    };

    // Reads the level once; starts nothing. `executor` runs the timer and
    // the change reports, and must outlive the guard.
    ThermalGuard(MainExecutor& executor, Dependencies dependencies);
    ThermalGuard(const ThermalGuard&) = delete;
    ThermalGuard& operator=(const ThermalGuard&) = delete;

    ThermalLevel level() const { return level_; }
    std::optional<TimePoint> lastNotify() const { return lastNotify_; }
    bool isStarted() const { return observer_ != nullptr; }

    // Watches the thermal state and steps every 30 seconds; no step runs
    // now. Does nothing when started already.
    void start();
    void stop();

    Task<void> step();

    // The apps to demote, best first: busy enough, not frozen, not in
    // front, not protected and not ruled.
    static std::vector<SampledApp> candidates(const std::vector<SampledApp>& apps,
                                              const std::optional<std::string>& frontBundleId,
                                              const std::function<bool(const std::string&)>& hasRule,
                                              std::size_t limit);

private:
    Task<void> demoteBusiest(LifetimeRef<ThermalGuard> alive);
    std::vector<std::string> slowedNames(const std::vector<SampledApp>& demoted) const;
    Task<void> announce(std::vector<std::string> names);
    void stepInBackground();

    MainExecutor& executor_;
    ThermalLevel level_;
    Dependencies deps_;
    std::optional<TimePoint> lastNotify_;
    RepeatingTimer timer_;
    std::unique_ptr<ThermalObservation> observer_;
    bool stepping_ = false;
    Lifetime lifetime_; // last: the first to go
};

} // namespace qvn
