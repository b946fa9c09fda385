#include "QuorvaneApp/State/AppState.hpp"

#include "QVNCore/Workload/NoTemperatureSensor.hpp"

#include <utility>

namespace qvn {
namespace {

constexpr std::int64_t kDecisionLogEntries = 1000;
constexpr std::int64_t kDecisionLogBytes = 1024 * 1024;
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
        return live ? live->context_.frontmostBundleId() : std::nullopt;
    };
    MainExecutor& executor = context_.executor();
    thermal.emplace(executor, ThermalGuard::Dependencies{
                                  rules,
                                  sampler,
                                  std::move(thermalState),
                                  context_.notifier(),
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
    focusCancellables.push_back(focus.snapshot.subscribeOn(executor, [weak](const FocusSnapshot& snapshot) {
        if (const auto live = weak.lock()) live->focusState.setIfChanged(snapshot);
    }));
    // A vault or restore moved an app bundle, so the running apps and the
    // installed apps change with it; read them again on a later turn.
    focus.onVaultChanged = [weak] {
        const auto live = weak.lock();
        if (live) spawn(live->context_.executor(), afterVaultChange(weak));
    };
    agentRules->setFrontmostBundle(frontmost);
}

AppState::AppState(Private, AppEnvironment environment)
    : context_(environment),
      session_(context_, environment),
      focus(environment.configURL.parent_path(), {}, environment.challengeFactory),
      coreLoad(context_.executor(), environment.coreLoadReaders),
      feedback(context_.executor(), std::nullopt, besideConfig(environment, FeedbackStore::defaultOutboxURL()),
               secondsSince1970(environment.clock), environment.feedbackTransport),
      decisionLog(environment.configURL.parent_path() / "decisions.jsonl", kDecisionLogEntries, kDecisionLogBytes),
      workspaceListing(environment.appListing),
      rules(context_.executor(), besideConfig(environment, RulesStore::defaultRulesURL()),
            besideConfig(environment, RulesStore::defaultAppliedURL()), environment.taskpolicy, environment.processTree,
            environment.appListing),
      agentRules(makeAgentRulesStore(context_.executor(), environment)),
      samplerContextBase(environment.samplerContextBase),
      sampler(makeSampler(context_.executor(), environment)),
      installedApps(context_.executor()),
      rulesState(rules.state()),
      thermalLevel(environment.thermalState->current()),
      focusState(focus.snapshot.value()),
      openTemperatureSensor_(std::move(environment.openTemperatureSensor)),
      frostFactory_(std::move(environment.frostFactory)) {}

FrostOverlay& AppState::frost() {
    if (frost_) return *frost_;
    const std::weak_ptr<AppState> weak = weak_from_this();
    FrostOverlay::Hooks hooks;
    hooks.effect = [weak] {
        const auto state = weak.lock();
        return state ? state->session_.config().value().frostEffect : FrostEffect::frost;
    };
    hooks.visibility = [weak] {
        const auto state = weak.lock();
        return state ? state->session_.config().value().frostVisibility : FrostVisibility::always;
    };
    hooks.animation = [weak] {
        const auto state = weak.lock();
        return state ? state->session_.config().value().frostAnimation : FrostAnimation::melt;
    };
    frost_ = frostFactory_(std::move(hooks));
    return *frost_;
}

bool AppState::thermalGuardEnabled() const {
    return context_.shuttingDown().isOpen() && session_.config().value().thermalGuard;
}

TemperatureReading& AppState::temperatureSensor() {
    if (!temperatureSensor_) {
        temperatureSensor_ = openTemperatureSensor_ ? openTemperatureSensor_() : nullptr;
        if (!temperatureSensor_) temperatureSensor_ = std::make_unique<NoTemperatureSensor>();
    }
    return *temperatureSensor_;
}

Task<void> AppState::refreshFrozenNames() { return publishFrozenNames(weak_from_this(), sampler); }

} // namespace qvn
