/*
 * Gathers the machine's services into one value and deals them out to the parts of the application
 * state. system() fills the fields with the real readers, and the const functions after it each
 * assemble one part's share. A share is built from the fields as they stand when it is asked for,
 * so replacements belong before the AppState is constructed.
 */
#include "QuorvaneApp/State/AppEnvironment.hpp"

#include "QVNCore/Agents/ProcessCwd.hpp"
#include "QVNCore/Async/BackgroundExecutor.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/HelperClient.hpp"
#include "QVNCore/Services/LiveFeedbackTransport.hpp"
#include "QVNCore/Services/WorkspaceFrontApps.hpp"
#include "QVNCore/Workload/ProcessEnvironment.hpp"
#include "QVNCore/Workload/ProcessListing.hpp"
#include "QVNCore/Workload/SMCTemperature.hpp"
#include "platform/LowPowerMode.hpp"

#include <chrono>
#include <memory>
#include <utility>
#include <stdexcept>

namespace qvn {
namespace {

// The session reader keeps references to its four readers; this keeps them
// alive beside it.
class OwningAgentSessionReader final : public AgentSessionReading {
public:
    std::vector<AgentSession> sessions() const override { return reader_.sessions(); }

private:
    LibprocProcessListing listing_;
    LibprocProcessTree tree_;
    LibprocProcessCwd cwd_;
    LibprocProcessEnvironment environment_;
    // Must stay the last member: members are built in order of declaration and destroyed in
    // reverse, so the four readers exist before this one refers to them and outlive it.
    LibprocAgentSessionReader reader_{listing_, tree_, cwd_, environment_};
};

} // namespace

AppEnvironment AppEnvironment::system(MainExecutor& executor, std::shared_ptr<platform::Poller> stateFiles) {
    AppEnvironment environment;
    // Only the address is kept, so the caller's executor must outlive the environment and what is
    // built from it.
    environment.executor = &executor;
    environment.stateFiles = std::move(stateFiles);
    // The defaults were built on a poller of the environment's own. Workspace and thermal state
    // are made again here, after stateFiles is replaced, so that they watch through the given one.
    // They read the field because the parameter has been moved from.
    environment.workspace = platform::Workspace(environment.stateFiles);
    environment.thermalState = std::make_shared<ProcessInfoThermalState>(environment.stateFiles);
    environment.helperSocketPath = HelperClient::defaultSocketPath;
    environment.configURL = AppConfig::defaultStoreURL();
    environment.power = std::make_shared<PMSetPowerReader>(executor);
    environment.appListing = std::make_shared<WorkspaceAppListing>();
    environment.variables = processEnvironment();
    environment.systemLowPowerMode = platform::lowPowerModeEnabled;
    environment.accessibilityDisplay = platform::accessibilityDisplay;
    environment.samplerContextBase = std::make_shared<BackgroundExecutor>(executor);
    environment.taskpolicy = std::make_shared<TaskpolicyRunner>(executor);
    // Comes after the workspace is replaced; a copy taken earlier would observe through the
    // default poller.
    environment.frontApps = std::make_shared<WorkspaceFrontApps>(executor, environment.workspace);
    environment.feedbackTransport = liveFeedbackTransport(executor);
    environment.mainBundle = MainBundle::ofRunningExecutable();
    // Fields not set above keep the struct's defaults: the pasteboard, file picker and opener
    // remain in-process forms, and heldFolder remains empty, until the caller replaces them.
    return environment;
}

MainExecutor& AppEnvironment::mainExecutor() const {
    // AppState's constructor asks for this for its first member, so a missing executor throws
    // before any part is built.
    if (executor == nullptr) throw std::invalid_argument("AppState needs a main executor");
    return *executor;
}

AppContext::Uses AppEnvironment::contextUses() const {
    return {clock, mainBundle, notificationSink, variables, accessibilityDisplay, frontApps, pasteboard, filePicker,
            workspaceOpener};
}

SessionControl::Uses AppEnvironment::sessionUses() const {
    return {helperSocketPath, helperTimeoutSeconds, stateURL(), power, clock, sessionTicks, installer,
            systemLowPowerMode};
}

WorkloadControl::Uses AppEnvironment::workloadUses() const {
    // Values here are matched by position, and these three have the same type, so a swap would
    // still compile. besideConfig() keeps only the file name of a default path: with the
    // configuration at /a/config.json, a default ending in x.json becomes x.json in /a, reached
    // through the held folder when there is one.
    return {besideConfig(RulesStore::defaultRulesURL()),
            besideConfig(RulesStore::defaultAppliedURL()),
            besideConfig(Sampler::defaultFrozenURL()),
            appListing,
            samplerReaders,
            samplerContextBase,
            taskpolicy,
            processTree,
            clock,
            frostFactory};
}

AgentRulesStore::Dependencies AppEnvironment::agentRules() const {
    AgentRulesStore::Dependencies dependencies;
    dependencies.rulesURL = besideConfig(AgentRulesStore::defaultRulesURL());
    dependencies.intentsURL = besideConfig(AgentRulesStore::defaultIntentsURL());
    // The process tree, taskpolicy runner and clock are the same fields workloadUses() hands out,
    // so a fake set once reaches both parts.
    dependencies.reader = agentSessions;
    dependencies.tree = processTree;
    dependencies.runner = taskpolicy;
    dependencies.clock = clock;
    return dependencies;
}

FocusController::Setup AppEnvironment::focusSetup() const {
    FocusController::Setup setup;
    setup.directory = configURL.parent_path();
    setup.heldFolder = heldFolder;
    // The clock is copied into the lambda, which therefore works after this environment is gone. A
    // clock standing 1.5 seconds past its epoch gives 1.5.
    setup.now = [clock = clock] { return std::chrono::duration<double>(clock().time_since_epoch()).count(); };
    setup.makeChallenge = challengeFactory;
    if (mainBundle) setup.ownBundleId = mainBundle->identifier();
    setup.workspace = workspace;
    setup.hiddenWindows = hiddenAppWindows;
    return setup;
}

BackpackControl::Uses AppEnvironment::backpackUses() const {
    // The temperature sensor goes along as a function still to be called; nothing is opened here.
    return {backpackFreezer, systemLoad, clock, openTemperatureSensor, lidState, thermalState};
}

std::shared_ptr<const AgentSessionReading> AppEnvironment::libprocAgentSessions() {
    return std::make_shared<OwningAgentSessionReader>();
}

std::unique_ptr<TemperatureReading> AppEnvironment::openSMCTemperature() { return SMCTemperature::make(); }

} // namespace qvn
