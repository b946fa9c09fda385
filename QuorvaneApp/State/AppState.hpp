#pragma once
// The application's one observable state: it owns the parts (the shared
// context, session control, and the stores that later parts take over),
// starts them and orders their quit. make() builds every store and reader,
// starts no timer and sends nothing to the helper; its one effect outside
// the process is resuming what a previous run left frozen. Start-up work
// begins with the actions. Main executor only. Whatever it hands to a
// store, timer or callback holds it weakly.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/AppEnvironment.hpp"
#include "QuorvaneApp/State/CoreLoadModel.hpp"
#include "QuorvaneApp/State/DashboardTab.hpp"
#include "QuorvaneApp/State/FocusController.hpp"
#include "QuorvaneApp/State/FrostOverlay.hpp"
#include "QuorvaneApp/State/InstalledAppsStore.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QVNCore/Agents/AgentRulesStore.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/KeepAwake/DecisionLog.hpp"
#include "QVNCore/KeepAwake/ThermalGuard.hpp"
#include "QVNCore/Services/CleanupItem.hpp"
#include "QVNCore/Services/FeedbackStore.hpp"
#include "QVNCore/Services/VaultError.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/Sampler.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

class AppState : public std::enable_shared_from_this<AppState> {
    struct Private {};

    // The parts come first: every member below may use them, and they end
    // last.
    AppContext context_;
    SessionControl session_;

public:
    // The one AppState of the process.
    static std::shared_ptr<AppState> make(AppEnvironment environment);
    AppState(Private, AppEnvironment environment);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    AppContext& context() { return context_; }
    const AppContext& context() const { return context_; }
    SessionControl& session() { return session_; }
    const SessionControl& session() const { return session_; }

    FocusController focus;
    CoreLoadModel coreLoad;
    FeedbackStore feedback;
    DecisionLog decisionLog;
    std::shared_ptr<RunningAppListing> workspaceListing;
    RulesStore rules;
    std::shared_ptr<AgentRulesStore> agentRules;
    // Worker threads in the app; declared first, so the sampler goes first.
    std::shared_ptr<Executor> samplerContextBase;
    // Built with thaw-on-start: what a previous run left stopped runs again.
    std::shared_ptr<Sampler> sampler;
    // Present from construction on. Its enabled function answers false
    // while the shutting-down gate is closed.
    std::optional<ThermalGuard> thermal;
    InstalledAppsStore installedApps;
    std::vector<Subscription> focusCancellables;

    Published<std::optional<SampleSnapshot>> memory;
    Published<RulesState> rulesState;
    Published<std::vector<RunningApp>> runningApps;
    Published<ThermalLevel> thermalLevel;
    Published<bool> setupVisible{false};
    Published<bool> tourVisible{false};
    Published<bool> feedbackVisible{false};
    Published<std::vector<CleanupItem>> diskItems;
    Published<std::vector<std::string>> frozenNames;
    // The controller's snapshot, delivered on a later turn than its change.
    Published<FocusSnapshot> focusState;
    Published<std::vector<InstalledApp>> installedFocusApps;
    Published<std::map<std::string, VaultEligibility>> focusVaultEligibility;
    Published<bool> dashboardVisible{false};
    Published<std::optional<DashboardTab>> requestedTab;
    Published<std::int64_t> tabRequestNonce{0};
    std::optional<DashboardTab> visibleTab;
    bool dashboardOccluded = false;

    // The setting is on and the shutting-down gate open.
    bool thermalGuardEnabled() const;

    // Opened on first use and kept: the machine's sensor, or one that never
    // gives a reading when the sensor cannot be opened.
    TemperatureReading& temperatureSensor();

    // The sampler's frozen apps, published when they changed.
    Task<void> refreshFrozenNames();

    // Built on first use and kept. It reads the frost settings at each call,
    // and the defaults (frost, always, melt) once this state is gone. Its
    // unfreeze hook stays empty until the workload actions provide it.
    FrostOverlay& frost();

    // Once, when launching has finished: asks for notification permission
    // (from a bundle only), loads Focus and starts the start-up task without
    // waiting for it.
    void start();
    // Copies the configuration and the rules state from their stores,
    // notifying even when nothing changed.
    void refresh();
    // Reads again what the visible dashboard tab shows; nothing while the
    // dashboard is hidden or covered.
    Task<void> refreshVisibleTab();
    // Reports of the dashboard window.
    void setDashboardVisible(bool visible);
    void setDashboardOccluded(bool occluded);
    void setVisibleTab(DashboardTab tab);
    // The installed apps for the Focus tab and their vault eligibility.
    // Without force, a filled list stays and a cached scan is taken.
    Task<void> refreshFocusApps(bool force);

private:
    // The callbacks handed to the stores; each holds this state weakly.
    void connectStores(std::shared_ptr<ThermalStateProviding> thermalState);
    static Task<void> publishFrozenNames(std::weak_ptr<AppState> weak, std::shared_ptr<Sampler> sampler);
    static Task<void> afterVaultChange(std::weak_ptr<AppState> weak);

    std::function<std::unique_ptr<TemperatureReading>()> openTemperatureSensor_;
    std::unique_ptr<TemperatureReading> temperatureSensor_;
    FrostOverlay::Factory frostFactory_;
    std::unique_ptr<FrostOverlay> frost_;

    static Task<void> whileAlive(std::weak_ptr<AppState> weak, Task<void> (AppState::*action)());
    Task<void> startupTask();
    Task<void> dashboardShownRefresh();
    void stopTabTimers();
    void readRunningApps();
};

} // namespace qvn
