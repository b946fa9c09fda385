#pragma once
// What the application state would otherwise take from the machine. The
// app uses system(executor); tests replace readers with fakes and point the
// folders and the helper socket at private places. Each part takes only its
// own share, which the functions at the end hand out.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/BackpackControl.hpp"
#include "QuorvaneApp/State/CoreLoadModel.hpp"
#include "QuorvaneApp/State/ChallengePresenting.hpp"
#include "QuorvaneApp/State/EnvironmentLookup.hpp"
#include "QuorvaneApp/State/Files/FilePicker.hpp"
#include "QuorvaneApp/State/Files/Pasteboard.hpp"
#include "QuorvaneApp/State/Focus/HiddenAppWindows.hpp"
#include "QuorvaneApp/State/FocusController.hpp"
#include "QuorvaneApp/State/FrostOverlay.hpp"
#include "QuorvaneApp/State/MainBundle.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/SystemNotifier.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QuorvaneApp/State/WorkspaceOpener.hpp"
#include "QVNCore/Agents/AgentRulesStore.hpp"
#include "QVNCore/Agents/AgentSessionReader.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/KeepAwake/DecisionLog.hpp"
#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/KeepAwake/IOPMLidState.hpp"
#include "QVNCore/KeepAwake/PowerReading.hpp"
#include "QVNCore/KeepAwake/SessionStore.hpp"
#include "QVNCore/Process/ProcessTree.hpp"
#include "QVNCore/Workload/AppFreezing.hpp"
#include "QVNCore/Services/DiskUsageMeter.hpp"
#include "QVNCore/Services/FeedbackTransport.hpp"
#include "QVNCore/Services/FrontAppWorkspace.hpp"
#include "QVNCore/Support/HeldFolder.hpp"
#include "QVNCore/Support/StateLocation.hpp"
#include "QVNCore/Workload/MachSystemLoad.hpp"
#include "QVNCore/Workload/ProcessInfoThermalState.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "QVNCore/Workload/Sampler.hpp"
#include "QVNCore/Workload/SleepAssertionReader.hpp"
#include "QVNCore/Workload/TaskpolicyRunner.hpp"
#include "QVNCore/Workload/TemperatureReading.hpp"
#include "platform/AccessibilityDisplay.hpp"
#include "platform/Poller.hpp"
#include "platform/Workspace.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

struct AppEnvironment {
    MainExecutor* executor = nullptr;  // every "now" is this executor's

    std::string helperSocketPath;
    double helperTimeoutSeconds = 5.0;

    std::filesystem::path configURL;  // decisions.jsonl lives beside it
    // The configuration folder as the one-app lock holds it, when it does:
    // the stores reach their files through it, so that a folder moved,
    // replaced or removed under the running app gets none of its writes and
    // a folder renamed keeps getting them. The paths that are shown or met
    // by other programs (the control socket, the Focus vault, which its
    // manifest records by path) stay those of `configURL`.
    std::shared_ptr<const HeldFolder> heldFolder;
    // config.json where the stores read and write it.
    StateLocation stateURL() const { return besideConfig(configURL); }
    // A store's file under its default name, in the configuration file's
    // folder.
    StateLocation besideConfig(const std::filesystem::path& defaultURL) const {
        if (heldFolder) return {heldFolder, defaultURL.filename()};
        return configURL.parent_path() / defaultURL.filename();
    }
    SessionStore::WallClock clock = SessionStore::systemClock;
    // Off in tests that drive the session store's ticks themselves.
    bool sessionTicks = true;

    std::shared_ptr<PowerReading> power;
    std::shared_ptr<RunningAppListing> appListing;
    // Every running application of the desktop, as Nuclear asks them to quit.
    std::function<std::vector<platform::RunningApplication>()> runningApplications = [] {
        return platform::Workspace().runningApplications();
    };
    CoreLoadModel::ReaderFactory coreLoadReaders = CoreLoadModel::nativeReader;
    EnvironmentLookup variables;
    // The operating system's own Low Power Mode switch.
    std::function<bool()> systemLowPowerMode;
    // Reduce motion and Reduce transparency; both off when not set.
    std::function<platform::AccessibilityDisplay()> accessibilityDisplay;

    // Workload control. The app runs the sampler's serial context on worker
    // threads; tests pass their manual executor.
    std::shared_ptr<Executor> samplerContextBase;
    SamplerReaders samplerReaders;
    std::shared_ptr<TaskpolicyRunning> taskpolicy;
    std::shared_ptr<const ProcessTreeReading> processTree = std::make_shared<LibprocProcessTree>();
    std::shared_ptr<const AgentSessionReading> agentSessions = libprocAgentSessions();
    // One thread for every watch of the stand-ins' state files: a write of
    // one wakes that thread alone, not one per watcher of the folder.
    std::shared_ptr<platform::Poller> stateFiles = std::make_shared<platform::Poller>();
    // The app's workspace: what observes it through this and its copies
    // shares one watch on the workspace's state.
    platform::Workspace workspace{stateFiles};
    // The frontmost app, for the thermal guard and the agent rules.
    std::shared_ptr<FrontAppWorkspace> frontApps;
    std::shared_ptr<SleepAssertionReading> assertionReader = std::make_shared<IOKitSleepAssertionReader>();
    // How the Disk tab's scans measure a folder: du, unless a test holds it.
    DiskUsageMeter diskUsage;

    HelperInstaller::Parts installer = HelperInstaller::Parts::system();
    FeedbackTransport feedbackTransport;

    std::shared_ptr<ThermalStateProviding> thermalState = std::make_shared<ProcessInfoThermalState>(stateFiles);
    // Nothing when the machine's sensor cannot be opened.
    std::function<std::unique_ptr<TemperatureReading>()> openTemperatureSensor = openSMCTemperature;
    // What Backpack Mode samples, pauses and resumes through; the workload's
    // sampler when empty.
    std::shared_ptr<AppFreezing> backpackFreezer;
    std::shared_ptr<SystemLoadReading> systemLoad = std::make_shared<MachSystemLoad>();
    std::shared_ptr<const LidStateReading> lidState = std::make_shared<IOPMLidState>();

    std::optional<MainBundle> mainBundle;
    SystemNotifier::Sink notificationSink;
    // The windowless overlay unless the shell passes its own.
    FrostOverlay::Factory frostFactory = WindowlessFrostOverlay::factory();
    // The Focus challenge panel; the recording one unless the shell passes its own.
    ChallengePresenting::Factory challengeFactory = RecordingChallengePanel::factory();
    // The hidden apps' windows on the X server; none without one.
    std::shared_ptr<HiddenAppWindows> hiddenAppWindows;
    // The clipboard and the open panel of the file-path hand-off; forms
    // that live in the process unless the shell passes its own.
    std::shared_ptr<Pasteboard> pasteboard = std::make_shared<MemoryPasteboard>();
    std::shared_ptr<FilePicker> filePicker = std::make_shared<ScriptedFilePicker>();
    // Revealing files and opening web addresses; the recording form unless
    // the shell passes its own.
    std::shared_ptr<WorkspaceOpener> workspaceOpener = std::make_shared<RecordingWorkspaceOpener>();

    // The machine's own parts: the default helper socket, the configuration
    // file of the configuration folder, pmset, the process's environment,
    // worker threads for the sampler, taskpolicy, the workspace, the live
    // feedback transport and the bundle around the running executable;
    // the workspace and the thermal state watched on `stateFiles`.
    static AppEnvironment system(MainExecutor& executor, std::shared_ptr<platform::Poller> stateFiles);

    // The executor; throws when none was given.
    MainExecutor& mainExecutor() const;
    // Each part's share.
    AppContext::Uses contextUses() const;
    SessionControl::Uses sessionUses() const;
    WorkloadControl::Uses workloadUses() const;
    AgentRulesStore::Dependencies agentRules() const;
    StateLocation decisionsURL() const { return besideConfig(DecisionLog::defaultURL()); }
    FocusController::Setup focusSetup() const;
    BackpackControl::Uses backpackUses() const;

    // The session reader over the process table, owning what it reads through.
    static std::shared_ptr<const AgentSessionReading> libprocAgentSessions();
    static std::unique_ptr<TemperatureReading> openSMCTemperature();
};

} // namespace qvn
