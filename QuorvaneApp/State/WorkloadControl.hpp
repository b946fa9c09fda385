#pragma once
// Workload control: the app rules store, the sampler, the running apps and
// the frost overlay, with what the views and the control API read of them
// (memory, rules state, frozen names), the rules and memory timers, and the
// actions that freeze, resume and kill apps and set their rules. The
// process actions share the busy key "memory", the rule actions "rules";
// with the shutting-down gate closed, freeze, kill and setRule return at
// once and a task that finds the gate closed after a wait stops there.
// Only this part sets its published fields. What the rules tick needs of
// the parts above it (the front app, the watcher, the agent rules) and what
// a memory refresh asks of the dashboard come through its Above interface,
// which the application state implements. A timer firing only spawns a task that holds
// this part through its lifetime; with the shutting-down gate closed it
// starts nothing. Main executor only.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/FrostOverlay.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/KeepAwake/SessionEngine.hpp"
#include "QVNCore/Support/StateLocation.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/Sampler.hpp"

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvn {

class WorkloadControl {
public:
    static constexpr Duration kRulesInterval = std::chrono::seconds(2);
    static constexpr Duration kMemoryInterval = std::chrono::seconds(10);

    // What the parts above this one answer for it. Without one, the rules
    // follow the workspace's frontmost app, a refresh publishes the rules
    // state alone, and nothing else is asked or told.
    class Above {
    public:
        // The front app the rules follow.
        virtual std::optional<std::string> frontBundleId() const = 0;
        // The agent rules hold a session under control.
        virtual bool agentRulesControlling() const = 0;
        // After the rules tick published the rules state.
        virtual void rulesTicked() = 0;
        // After a memory refresh published its sample.
        virtual void memorySampled() = 0;
        // The dashboard shows what a memory refresh reads.
        virtual bool memoryOnScreen() const = 0;
        // The last step of the rules tick: the agent rules and wake leases.
        virtual Task<void> tickAgentRules() = 0;
        // Copies the configuration and the rules state for every part.
        virtual void refresh() = 0;
        // The apps Backpack Mode paused and has not released.
        virtual std::set<std::string> backpackFrozen() const = 0;

    protected:
        ~Above() = default;
    };
    using Cooldowns = std::map<std::string, TimePoint>;

    // What the part works through besides the parts below it.
    struct Uses {
        // The rules store's two files and the sampler's list of frozen apps.
        StateLocation rulesURL;
        StateLocation appliedURL;
        StateLocation frozenURL;
        std::shared_ptr<RunningAppListing> appListing;
        SamplerReaders samplerReaders;
        // The sampler's serial context runs on it: worker threads in the app.
        std::shared_ptr<Executor> samplerContextBase;
        std::shared_ptr<TaskpolicyRunning> taskpolicy;
        std::shared_ptr<const ProcessTreeReading> processTree;
        SessionStore::WallClock clock = SessionStore::systemClock;
        FrostOverlay::Factory frostFactory = WindowlessFrostOverlay::factory();
    };

    WorkloadControl(AppContext& context, SessionControl& session, Uses uses);
    WorkloadControl(const WorkloadControl&) = delete;
    WorkloadControl& operator=(const WorkloadControl&) = delete;

    // Null detaches: the part then answers alone.
    void setAbove(Above* above) { above_ = above; }
    // Where the views start this part's actions.
    MainExecutor& executor() const { return context_.executor(); }

    const Published<std::optional<SampleSnapshot>>& memory() const { return memory_; }
    const Published<RulesState>& rulesState() const { return rulesState_; }
    const Published<std::vector<RunningApp>>& runningApps() const { return runningApps_; }
    const Published<std::vector<std::string>>& frozenNames() const { return frozenNames_; }

    RulesStore& rules() { return rules_; }
    const RulesStore& rules() const { return rules_; }
    // Built with thaw-on-start: what a previous run left stopped runs again.
    const std::shared_ptr<Sampler>& sampler() const { return sampler_; }
    // The process table the sampler reads.
    const ProcessListing& processListing() const { return *processListing_; }
    // The frost effect is not off.
    bool frostOn() const;
    // Built on first use and kept. It reads the frost settings at each call,
    // and the defaults (frost, always, melt) once this part is gone. Its
    // Unfreeze pill resumes the app while this part lives.
    FrostOverlay& frost();

    // The frost settings, saved, then the ice made to match at once: with
    // the effect off every group closes without melting; on, the frozen and
    // partly frozen apps of the last sample get ice and the existing ice
    // takes the new look. The legacy switch turned on without a sample only
    // changes the effect.
    void setFrostEffect(FrostEffect effect);
    void setFrostOverlay(bool on);
    void setFrostVisibility(FrostVisibility visibility);

    // The rules store's state, notifying even when nothing changed.
    void publishRulesState() { rulesState_.set(rules_.state()); }
    // The workspace's running apps, published on every read.
    void readRunningApps();
    // The sampler's frozen apps, published when they changed.
    Task<void> refreshFrozenNames();
    // A sample, the frozen names and the frost overlay's ice kept to what is
    // still frozen. Without force, nothing unless the dashboard shows it.
    Task<void> refreshMemory(bool force);
    // A sample taken elsewhere, with the frozen names, published as a
    // memory refresh would; nothing unless the dashboard shows it.
    Task<void> offerSample(SampleSnapshot sample);
    // One tick of the app rules for the front app, then the rules state.
    Task<void> tickRules();
    // tickRules, unless no rule is active, nothing is under control and the
    // agent rules neither run natively nor control anything.
    Task<void> tickRulesIfNeeded();

    // Stops the app's process tree: the ice over it, or the sampler's
    // refusal in the banner.
    Task<void> freeze(SampledApp app);
    // Ice over an app just frozen, while the frost effect is on. A sample
    // taken before the ice was made (one on its way while the freeze ran)
    // cannot tell that the app is frozen, so it melts no such ice.
    void coverFrozenApp(const SampledApp& app);
    // Resume an app by name, or an agent session's processes.
    Task<void> unfreeze(std::string name);
    Task<void> thaw(std::vector<pid_t> pids, std::string name);
    // What both resumes do with the sampler's outcome; runs inside the
    // caller's busy key.
    Task<void> finishResume(FreezeOutcome outcome, std::string name);
    // Resumes everything frozen; the banner stays.
    Task<void> unfreezeAll();
    // SIGTERM, then SIGKILL after two seconds to what is left.
    Task<void> kill(SampledApp app);
    // Invalid at once while another rule change runs.
    Task<RuleChangeResult> setRule(std::string bundleId, std::optional<std::string> name, RuleMode mode,
                                   std::optional<std::vector<pid_t>> pids);
    // False at once while another rule change runs.
    Task<bool> removeRule(std::string bundleId, std::optional<std::vector<pid_t>> pids);
    // Why rule changes are not being made, while writing the rules file
    // fails; nothing once a write worked.
    std::optional<std::string> ruleSaveWarning() const;

    // When a manual resume lets Backpack Mode pause each app again, on the
    // executor's clock.
    const Cooldowns& backpackCooldowns() const { return backpackCooldowns_; }
    // Drops the cooldowns that have ended; the names still cooling down.
    std::set<std::string> pruneBackpackCooldowns();

    // Started once; it lives as long as this part.
    void startRulesTimer();
    // Replaces a running memory timer.
    void startMemoryTimer();
    void stopMemoryTimer() { memoryTimer_.reset(); }
    bool hasMemoryTimer() const { return memoryTimer_.has_value(); }

private:
    // Snapshot fixtures set the published fields straight.
    friend class PartFixtureAccess;
    using Self = LifetimeRef<WorkloadControl>;
    static Task<void> freezeRun(Self self, SampledApp app);
    static Task<void> resumeRun(Self self, std::optional<std::vector<pid_t>> pids, std::string name);
    static Task<void> finishResumeRun(Self self, FreezeOutcome outcome, std::string name);
    static Task<void> unfreezeAllRun(Self self);
    static Task<void> killRun(Self self, SampledApp app);
    static Task<RuleChangeResult> setRuleRun(Self self, std::string bundleId, std::optional<std::string> name,
                                             RuleMode mode, std::optional<std::vector<pid_t>> pids);
    static Task<bool> removeRuleRun(Self self, std::string bundleId, std::optional<std::vector<pid_t>> pids);
    // The frozen names, then the memory sample, each while this part lives.
    static Task<void> refreshAfterAction(Self self);
    // The rules state, a rules tick and the memory sample after a rule
    // change.
    static Task<void> refreshAfterRuleChange(Self self);
    void startCooldown(const std::set<std::string>& names);
    static Task<void> publishFrozenNames(LifetimeRef<WorkloadControl> self, std::shared_ptr<Sampler> sampler);
    static Task<void> publishSample(Self self, std::shared_ptr<Sampler> sampler, SampleSnapshot sample);
    // Spawns the action unless the shutting-down gate is closed.
    void fire(Task<void> (WorkloadControl::*action)());
    Task<void> refreshMemoryQuietly() { return refreshMemory(false); }
    void pruneIce();
    // Ice for the frozen and partly frozen apps of the last sample, then
    // every group restyled; with the effect off, every group closed.
    void matchIceToSettings();

    AppContext& context_;
    SessionControl& session_;
    std::shared_ptr<RunningAppListing> workspaceListing_;
    std::shared_ptr<const ProcessListing> processListing_;
    RulesStore rules_;
    // Worker threads in the app; declared first, so the sampler goes first.
    std::shared_ptr<Executor> samplerContextBase_;
    std::shared_ptr<Sampler> sampler_;
    FrostOverlay::Factory frostFactory_;
    std::unique_ptr<FrostOverlay> frost_;
    Above* above_ = nullptr;

    Published<std::optional<SampleSnapshot>> memory_;
    Published<RulesState> rulesState_;
    Published<std::vector<RunningApp>> runningApps_;
    Published<std::vector<std::string>> frozenNames_;

    std::optional<RepeatingTimer> rulesTimer_;
    std::optional<RepeatingTimer> memoryTimer_;
    Cooldowns backpackCooldowns_;
    SessionStore::WallClock clock_;
    // When each app's ice was made, on the clock the samples are stamped by.
    std::map<std::string, WallTime> iceMadeAt_;
    Lifetime lifetime_;
};

} // namespace qvn
