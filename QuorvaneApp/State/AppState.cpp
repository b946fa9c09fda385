#include "QuorvaneApp/State/AppState.hpp"

#include "QuorvaneApp/State/DisplayFormat.hpp"
#include "QVNCore/KeepAwake/DisplayAssertion.hpp"
#include "QVNCore/Support/Text.hpp"
#include "QVNCore/Workload/NoTemperatureSensor.hpp"

#include <stdexcept>
#include <utility>

namespace qvn {
namespace {

constexpr std::int64_t kDecisionLogEntries = 1000;
constexpr std::int64_t kDecisionLogBytes = 1024 * 1024;
constexpr double kBatteryGraceSeconds = 60;

MainExecutor& executorOf(const AppEnvironment& environment) {
    if (environment.executor == nullptr) throw std::invalid_argument("AppState needs a main executor");
    return *environment.executor;
}

std::shared_ptr<SessionStore> makeSessionStore(MainExecutor& executor, const AppEnvironment& environment,
                                               std::shared_ptr<SystemNotifier> notifier) {
    SessionStore::Dependencies dependencies;
    dependencies.helper = std::make_shared<HelperClient>(executor, environment.helperSocketPath,
                                                         environment.helperTimeoutSeconds);
    dependencies.configURL = environment.configURL;
    dependencies.power = environment.power;
    dependencies.display = std::make_shared<DisplayAssertion>();
    dependencies.notifier = std::move(notifier);
    dependencies.clock = environment.clock;
    dependencies.graceDuration = kBatteryGraceSeconds;
    dependencies.automaticallyTicks = environment.sessionTicks;
    return SessionStore::create(executor, std::move(dependencies));
}

// A store's file under its default name, in the configuration file's folder.
std::filesystem::path besideConfig(const AppEnvironment& environment, const std::filesystem::path& defaultURL) {
    return environment.configURL.parent_path() / defaultURL.filename();
}

// Seconds since 1970 on the wall clock; the feedback store asks from worker
// threads.
FeedbackStore::NowFunction secondsSince1970(SessionStore::WallClock clock) {
    return [clock = std::move(clock)] { return std::chrono::duration<double>(clock().time_since_epoch()).count(); };
}

std::shared_ptr<AgentRulesStore> makeAgentRulesStore(MainExecutor& executor, const AppEnvironment& environment) {
    AgentRulesStore::Dependencies dependencies;
    dependencies.rulesURL = besideConfig(environment, AgentRulesStore::defaultRulesURL());
    dependencies.intentsURL = besideConfig(environment, AgentRulesStore::defaultIntentsURL());
    dependencies.reader = environment.agentSessions;
    dependencies.tree = environment.processTree;
    dependencies.runner = environment.taskpolicy;
    dependencies.clock = environment.clock;
    return AgentRulesStore::create(executor, std::move(dependencies));
}

// Thaws on creation what "frozen.json" still lists.
std::shared_ptr<Sampler> makeSampler(MainExecutor& executor, const AppEnvironment& environment) {
    SamplerReaders readers = environment.samplerReaders;
    readers.clock = environment.clock;
    SamplerActions actions;
    actions.frozenURL = besideConfig(environment, Sampler::defaultFrozenURL());
    actions.thawOnInit = true;
    return Sampler::create(executor, *environment.samplerContextBase, std::move(readers), std::move(actions));
}

} // namespace

// Static, so that a task that starts after the state is gone touches nothing
// of it.
Task<void> AppState::publishFrozenNames(std::weak_ptr<AppState> weak, std::shared_ptr<Sampler> sampler) {
    std::vector<std::string> names = co_await sampler->frozenNames();
    if (const auto live = weak.lock()) live->frozenNames.setIfChanged(std::move(names));
}

// Static, like publishFrozenNames; the Focus apps refresh holds the state
// weakly itself.
Task<void> AppState::afterVaultChange(std::weak_ptr<AppState> weak) {
    Task<void> focusApps;
    if (const auto live = weak.lock()) {
        live->readRunningApps();
        focusApps = live->refreshFocusApps(true);
    }
    if (focusApps.valid()) co_await std::move(focusApps);
}

std::shared_ptr<AppState> AppState::make(AppEnvironment environment) {
    auto thermalState = environment.thermalState;
    auto state = std::make_shared<AppState>(Private{}, std::move(environment));
    state->connectStores(std::move(thermalState));
    return state;
}

void AppState::connectStores(std::shared_ptr<ThermalStateProviding> thermalState) {
    const std::weak_ptr<AppState> weak = weak_from_this();
    const auto frontmost = [weak]() -> std::optional<std::string> {
        const auto live = weak.lock();
        return live ? live->frontmostBundleId() : std::nullopt;
    };
    thermal.emplace(executor, ThermalGuard::Dependencies{
                                  rules,
                                  sampler,
                                  std::move(thermalState),
                                  notifier,
                                  [weak] {
                                      const auto live = weak.lock();
                                      return live && live->thermalGuardEnabled();
                                  },
                                  frontmost,
                                  [weak](const std::string& bundleId) {
                                      const auto live = weak.lock();
                                      return live && live->rules.hasRule(bundleId);
                                  },
                                  [&clock = executor] { return clock.now(); },
                              });
    session->setOnChange([weak](const SessionSnapshot& snapshot) {
        if (const auto live = weak.lock()) live->handleSessionChange(snapshot);
    });
    focusCancellables.push_back(focus.snapshot.subscribeOn(executor, [weak](const FocusSnapshot& snapshot) {
        if (const auto live = weak.lock()) live->focusState.setIfChanged(snapshot);
    }));
    // A vault or restore moved an app bundle, so the running apps and the
    // installed apps change with it; read them again on a later turn.
    focus.onVaultChanged = [weak] {
        const auto live = weak.lock();
        if (live) spawn(live->executor, afterVaultChange(weak));
    };
    agentRules->setFrontmostBundle(frontmost);
}

AppState::AppState(Private, AppEnvironment environment)
    : executor(executorOf(environment)),
      focus(environment.configURL.parent_path(), {}, environment.challengeFactory),
      helper(executor, environment.helperSocketPath, environment.helperTimeoutSeconds),
      power(environment.power),
      assertionReader(environment.assertionReader),
      coreLoad(executor, environment.coreLoadReaders),
      feedback(executor, std::nullopt, besideConfig(environment, FeedbackStore::defaultOutboxURL()),
               secondsSince1970(environment.clock), environment.feedbackTransport),
      decisionLog(environment.configURL.parent_path() / "decisions.jsonl", kDecisionLogEntries, kDecisionLogBytes),
      notifier(std::make_shared<SystemNotifier>(environment.mainBundle, environment.notificationSink)),
      workspaceListing(environment.appListing),
      session(makeSessionStore(executor, environment, notifier)),
      rules(executor, besideConfig(environment, RulesStore::defaultRulesURL()),
            besideConfig(environment, RulesStore::defaultAppliedURL()), environment.taskpolicy, environment.processTree,
            environment.appListing),
      agentRules(makeAgentRulesStore(executor, environment)),
      samplerContextBase(environment.samplerContextBase),
      sampler(makeSampler(executor, environment)),
      installer(environment.installer),
      sessionSnapshot(session->snapshot()),
      config(session->currentConfig()),
      rulesState(rules.state()),
      thermalLevel(environment.thermalState->current()),
      focusState(focus.snapshot.value()),
      systemLoad(environment.systemLoad),
      lidState(environment.lidState),
      frontApps_(environment.frontApps),
      openTemperatureSensor_(std::move(environment.openTemperatureSensor)),
      variables_(std::move(environment.variables)),
      systemLowPowerMode_(std::move(environment.systemLowPowerMode)),
      mainBundle_(std::move(environment.mainBundle)),
      frostFactory_(std::move(environment.frostFactory)) {}

std::string AppState::statusTitle() const {
    const SessionSnapshot& snapshot = sessionSnapshot.value();
    switch (snapshot.kind) {
    case SessionKind::idle:
        return "Sleep normal";
    case SessionKind::timed:
        return "Awake " + formatDuration(snapshot.remaining);
    case SessionKind::forever:
        return "Awake forever";
    }
    return "Sleep normal";
}

bool AppState::lowMotion() const {
    if (variables_ && variables_("QVN_LOW_MOTION") == "1") return true;
    if (!config.value().lowMotionInLowPower) return false;
    if (const std::optional<bool> helperSays = lowPowerMode.value()) return *helperSays;
    return systemLowPowerMode_ && systemLowPowerMode_();
}

bool AppState::helperReady() const { return !helperError.value() && helperSleepDisabled.value().has_value(); }

std::optional<std::string> AppState::batteryWarning() const {
    const std::optional<PowerSnapshot>& powerState = powerSnapshot.value();
    if (!sessionSnapshot.value().isActive() || !powerState || powerState->onAC) return std::nullopt;
    if (!powerState->percent) return "On battery — plug in for reliable lid-closed operation.";
    const std::int64_t percent = *powerState->percent;
    const std::string level = decimalText(percent) + "%)";
    if (percent > 20) return "On battery (" + level + " — plug in for reliable lid-closed operation.";
    if (percent >= 3) {
        return "On battery (" + level + " — plug in the charger. Lid-closed runs drain fast and may sleep anyway.";
    }
    const AppConfig& settings = config.value();
    if (!settings.batteryProtect) {
        return "Critical battery (" + level + " — automatic sleep protection is off. Plug in now.";
    }
    if (!settings.forceSleep) return "Critical battery (" + level + " — sleep will auto-restore to protect your data.";
    if (settings.sleepGrace) return "Critical battery (" + level + " — 60 seconds to plug in before the Mac sleeps.";
    return "Critical battery (" + level + " — the Mac will sleep to protect your data.";
}

FrostOverlay& AppState::frost() {
    if (frost_) return *frost_;
    const std::weak_ptr<AppState> weak = weak_from_this();
    FrostOverlay::Hooks hooks;
    hooks.effect = [weak] {
        const auto state = weak.lock();
        return state ? state->config.value().frostEffect : FrostEffect::frost;
    };
    hooks.visibility = [weak] {
        const auto state = weak.lock();
        return state ? state->config.value().frostVisibility : FrostVisibility::always;
    };
    hooks.animation = [weak] {
        const auto state = weak.lock();
        return state ? state->config.value().frostAnimation : FrostAnimation::melt;
    };
    frost_ = frostFactory_(std::move(hooks));
    return *frost_;
}

bool AppState::thermalGuardEnabled() const { return shuttingDown.isOpen() && config.value().thermalGuard; }

std::optional<std::string> AppState::frontmostBundleId() const { return frontApps_->frontmostBundleId(); }

TemperatureReading& AppState::temperatureSensor() {
    if (!temperatureSensor_) {
        temperatureSensor_ = openTemperatureSensor_ ? openTemperatureSensor_() : nullptr;
        if (!temperatureSensor_) temperatureSensor_ = std::make_unique<NoTemperatureSensor>();
    }
    return *temperatureSensor_;
}

Task<void> AppState::refreshFrozenNames() { return publishFrozenNames(weak_from_this(), sampler); }

std::string AppState::appVersionString() const { return qvn::appVersionString(mainBundle_); }

std::string AppState::appDisplayName() const { return qvn::appDisplayName(mainBundle_); }

} // namespace qvn
