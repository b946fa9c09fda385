#pragma once
// The application's one observable state and its action surface. make()
// builds every store and reader it owns, starts no timer and sends nothing
// to the helper; its one effect outside the process is resuming what a
// previous run left frozen. Start-up work begins with the actions.
// Published fields are read and set by the views and the control API, on
// the main executor only. Whatever it hands to a store, timer or callback
// holds it weakly.

#include "QuorvaneApp/State/AppEnvironment.hpp"
#include "QuorvaneApp/State/Banner.hpp"
#include "QuorvaneApp/State/BusyKeys.hpp"
#include "QuorvaneApp/State/CoreLoadModel.hpp"
#include "QuorvaneApp/State/DashboardTab.hpp"
#include "QuorvaneApp/State/FocusController.hpp"
#include "QuorvaneApp/State/FrostOverlay.hpp"
#include "QuorvaneApp/State/InstalledAppsStore.hpp"
#include "QuorvaneApp/State/RestoreSleepOutcome.hpp"
#include "QuorvaneApp/State/ShutdownGate.hpp"
#include "QuorvaneApp/State/SystemNotifier.hpp"
#include "QVNCore/Agents/AgentRulesState.hpp"
#include "QVNCore/Agents/AgentRulesStore.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/DecisionLog.hpp"
#include "QVNCore/KeepAwake/HelperClient.hpp"
#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/KeepAwake/PowerReading.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"
#include "QVNCore/KeepAwake/SessionStore.hpp"
#include "QVNCore/KeepAwake/ThermalGuard.hpp"
#include "QVNCore/KeepAwake/WakeLeaseSummary.hpp"
#include "QVNCore/Services/CleanupItem.hpp"
#include "QVNCore/Services/FeedbackStore.hpp"
#include "QVNCore/Services/VaultError.hpp"
#include "QVNCore/Workload/BackpackStatus.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/Sampler.hpp"
#include "QVNCore/Workload/SleepAssertion.hpp"
#include "QVNCore/Workload/SleepAssertionReader.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

class AppState : public std::enable_shared_from_this<AppState> {
    struct Private {};

public:
    // The one AppState of the process.
    static std::shared_ptr<AppState> make(AppEnvironment environment);
    AppState(Private, AppEnvironment environment);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;

    MainExecutor& executor;
    FocusController focus;
    HelperClient helper;
    std::shared_ptr<PowerReading> power;
    std::shared_ptr<SleepAssertionReading> assertionReader;
    CoreLoadModel coreLoad;
    FeedbackStore feedback;
    DecisionLog decisionLog;
    std::shared_ptr<SystemNotifier> notifier;
    std::shared_ptr<RunningAppListing> workspaceListing;
    std::shared_ptr<SessionStore> session;
    RulesStore rules;
    std::shared_ptr<AgentRulesStore> agentRules;
    // Worker threads in the app; declared first, so the sampler goes first.
    std::shared_ptr<Executor> samplerContextBase;
    // Built with thaw-on-start: what a previous run left stopped runs again.
    std::shared_ptr<Sampler> sampler;
    HelperInstaller installer;
    // Present from construction on. Its enabled function answers false
    // while the shutting-down gate is closed.
    std::optional<ThermalGuard> thermal;
    InstalledAppsStore installedApps{executor};
    std::vector<Subscription> focusCancellables;

    Published<SessionSnapshot> sessionSnapshot;
    Published<AppConfig> config;
    Published<std::optional<SampleSnapshot>> memory;
    Published<RulesState> rulesState;
    Published<AgentRulesState> agentRulesState;
    Published<WakeLeaseSummary> leaseSummary;
    Published<bool> agentLeaseActive{false};
    Published<std::optional<std::string>> leaseRejectionReason;
    Published<std::vector<RunningApp>> runningApps;
    Published<std::vector<SleepAssertion>> assertions;
    Published<std::optional<std::chrono::system_clock::time_point>> assertionsUpdated;
    Published<std::optional<bool>> helperSleepDisabled;
    Published<std::optional<bool>> lowPowerMode;
    Published<std::optional<std::string>> helperError;
    Published<ThermalLevel> thermalLevel;
    Published<std::optional<double>> temperatureC;
    Published<std::optional<bool>> lidClosed;
    Published<BackpackStatus> backpackStatus;
    Published<bool> setupVisible{false};
    Published<bool> tourVisible{false};
    Published<bool> feedbackVisible{false};
    Published<std::optional<PowerSnapshot>> powerSnapshot;
    Published<std::vector<CleanupItem>> diskItems;
    Published<bool> scanningDisk{false};
    Published<std::vector<std::string>> frozenNames;
    Published<bool> nuclearReady{false};
    // The controller's snapshot, delivered on a later turn than its change.
    Published<FocusSnapshot> focusState;
    Published<std::vector<InstalledApp>> installedFocusApps;
    Published<std::map<std::string, VaultEligibility>> focusVaultEligibility;
    Published<bool> dashboardVisible{false};
    Published<std::optional<DashboardTab>> requestedTab;
    Published<std::int64_t> tabRequestNonce{0};
    std::optional<DashboardTab> visibleTab;
    bool dashboardOccluded = false;
    BusyKeys busy;
    Published<std::optional<Banner>> banner;

    // Absent actions do nothing.
    std::function<void()> openDashboardAction;
    std::function<void()> openSettingsAction;
    std::function<void()> checkForUpdatesAction;

    bool refreshingHelper = false;
    std::int64_t tabActivityGeneration = 0;
    std::shared_ptr<SystemLoadReading> systemLoad;
    std::shared_ptr<const LidStateReading> lidState;
    // Backpack Mode's memory between its ticks.
    bool backpackWasActive = false;
    std::set<std::string> backpackFrozen;
    std::set<pid_t> backpackBiasedPids;
    std::map<std::string, TimePoint> backpackCooldowns;  // no pause before then
    std::optional<TimePoint> lastBackpackNotify;
    ShutdownGate shuttingDown;

    // "Sleep normal", "Awake 01:30" or "Awake forever".
    std::string statusTitle() const;
    // QVN_LOW_MOTION=1, else (when the setting allows) Low Power Mode as the
    // helper last reported it, else as the system says now.
    bool lowMotion() const;
    // The helper answered and no error stands.
    bool helperReady() const;
    // Only during a session on battery power.
    std::optional<std::string> batteryWarning() const;
    std::string appVersionString() const;
    std::string appDisplayName() const;

    // The setting is on and the shutting-down gate open.
    bool thermalGuardEnabled() const;
    // The bundle identifier of the app in front; nothing when there is none.
    std::optional<std::string> frontmostBundleId() const;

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

    // Keep-awake sessions. A start returns at once while another session
    // action runs or the app is shutting down; a failure becomes the banner.
    // Restore Sleep runs whatever the gate says: it gives sleep back.
    Task<void> start(std::int64_t seconds);
    Task<void> startForever();
    Task<RestoreSleepOutcome> restoreSleep();
    // The session store's change callback.
    void handleSessionChange(const SessionSnapshot& snapshot);

    // Installs or repairs the helper and waits until it serves; false, with
    // the reason in the banner, when it does not. A request while one runs
    // only logs "already running".
    Task<bool> installHelper();
    // The helper binary to install: QVN_HELPER_SOURCE when it names an
    // executable file, else the bundle's own copy.
    std::optional<std::filesystem::path> helperSource() const;
    // The helper's sleep and Low Power flags; one read at a time, and a
    // request meanwhile does nothing.
    Task<void> refreshHelperStatus();
    Task<void> refreshPower();

    // Whether sudo runs the shutdown without a password; kept in
    // nuclearReady and, when it changed, in the configuration.
    Task<void> checkShutdownRule();

private:
    // The callbacks handed to the stores; each holds this state weakly.
    void connectStores(std::shared_ptr<ThermalStateProviding> thermalState);
    static Task<void> publishFrozenNames(std::weak_ptr<AppState> weak, std::shared_ptr<Sampler> sampler);
    static Task<void> afterVaultChange(std::weak_ptr<AppState> weak);

    std::shared_ptr<FrontAppWorkspace> frontApps_;
    std::function<std::unique_ptr<TemperatureReading>()> openTemperatureSensor_;
    std::unique_ptr<TemperatureReading> temperatureSensor_;
    EnvironmentLookup variables_;
    std::function<bool()> systemLowPowerMode_;
    std::optional<MainBundle> mainBundle_;
    FrostOverlay::Factory frostFactory_;
    std::unique_ptr<FrostOverlay> frost_;

    static Task<void> whileAlive(std::weak_ptr<AppState> weak, Task<void> (AppState::*action)());
    Task<void> startupTask();
    Task<void> dashboardShownRefresh();
    void stopTabTimers();
    void readRunningApps();
    Task<void> startSession(Task<void> starting);
    // A session ended and the helper's answer to giving sleep back has not
    // been reported yet.
    bool awaitingEndOutcome_ = false;
};

// One diagnostic line of the helper installation: "[QVN] helper install: "
// and the text.
void helperInstallLog(std::string_view text);

} // namespace qvn
