#pragma once
// Workload control: the app rules store, the sampler, the running apps and
// the frost overlay, with what the views and the control API read of them
// (memory, rules state, frozen names), and the rules and memory timers.
// Only this part sets its published fields. What the rules tick needs of
// the parts above it (the front app, the watcher, the agent rules) and what
// a memory refresh asks of the dashboard come through hooks that the
// application state connects. A timer firing only spawns a task that holds
// this part through its lifetime; with the shutting-down gate closed it
// starts nothing. Main executor only.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/FrostOverlay.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/Sampler.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

struct AppEnvironment;

class WorkloadControl {
public:
    static constexpr Duration kRulesInterval = std::chrono::seconds(2);
    static constexpr Duration kMemoryInterval = std::chrono::seconds(10);

    // What the parts above this one answer; an empty hook answers nothing,
    // false, or does nothing.
    struct Hooks {
        // The front app the rules follow; the workspace's frontmost app when
        // empty.
        std::function<std::optional<std::string>()> frontBundleId;
        // The agent rules hold a session under control.
        std::function<bool()> agentRulesControlling;
        // After the rules tick published the rules state.
        std::function<void()> rulesTicked;
        // After a memory refresh published its sample.
        std::function<void()> memorySampled;
        // The dashboard shows what a memory refresh reads.
        std::function<bool()> memoryOnScreen;
    };

    WorkloadControl(AppContext& context, SessionControl& session, const AppEnvironment& environment);
    WorkloadControl(const WorkloadControl&) = delete;
    WorkloadControl& operator=(const WorkloadControl&) = delete;

    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    const Published<std::optional<SampleSnapshot>>& memory() const { return memory_; }
    const Published<RulesState>& rulesState() const { return rulesState_; }
    const Published<std::vector<RunningApp>>& runningApps() const { return runningApps_; }
    const Published<std::vector<std::string>>& frozenNames() const { return frozenNames_; }

    RulesStore& rules() { return rules_; }
    const RulesStore& rules() const { return rules_; }
    // Built with thaw-on-start: what a previous run left stopped runs again.
    const std::shared_ptr<Sampler>& sampler() const { return sampler_; }
    // Built on first use and kept. It reads the frost settings at each call,
    // and the defaults (frost, always, melt) once this part is gone. Its
    // unfreeze hook stays empty until the workload actions provide it.
    FrostOverlay& frost();

    // The rules store's state, notifying even when nothing changed.
    void publishRulesState() { rulesState_.set(rules_.state()); }
    // The workspace's running apps, published on every read.
    void readRunningApps();
    // The sampler's frozen apps, published when they changed.
    Task<void> refreshFrozenNames();
    // A sample, the frozen names and the frost overlay's ice kept to what is
    // still frozen. Without force, nothing unless the dashboard shows it.
    Task<void> refreshMemory(bool force);
    // One tick of the app rules for the front app, then the rules state.
    Task<void> tickRules();
    // tickRules, unless no rule is active, nothing is under control and the
    // agent rules neither run natively nor control anything.
    Task<void> tickRulesIfNeeded();

    // Started once; it lives as long as this part.
    void startRulesTimer();
    // Replaces a running memory timer.
    void startMemoryTimer();
    void stopMemoryTimer() { memoryTimer_.reset(); }
    bool hasMemoryTimer() const { return memoryTimer_.has_value(); }

private:
    static Task<void> publishFrozenNames(LifetimeRef<WorkloadControl> self, std::shared_ptr<Sampler> sampler);
    // Spawns the action unless the shutting-down gate is closed.
    void fire(Task<void> (WorkloadControl::*action)());
    Task<void> refreshMemoryQuietly() { return refreshMemory(false); }
    void pruneIce();

    AppContext& context_;
    SessionControl& session_;
    std::shared_ptr<RunningAppListing> workspaceListing_;
    RulesStore rules_;
    // Worker threads in the app; declared first, so the sampler goes first.
    std::shared_ptr<Executor> samplerContextBase_;
    std::shared_ptr<Sampler> sampler_;
    FrostOverlay::Factory frostFactory_;
    std::unique_ptr<FrostOverlay> frost_;
    Hooks hooks_;

    Published<std::optional<SampleSnapshot>> memory_;
    Published<RulesState> rulesState_;
    Published<std::vector<RunningApp>> runningApps_;
    Published<std::vector<std::string>> frozenNames_;

    std::optional<RepeatingTimer> rulesTimer_;
    std::optional<RepeatingTimer> memoryTimer_;
    Lifetime lifetime_;
};

} // namespace qvn
