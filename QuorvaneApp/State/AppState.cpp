#include "QuorvaneApp/State/AppState.hpp"

#include "QuorvaneApp/State/WhileAlive.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <utility>

namespace qvn {
namespace {

// Seconds since 1970 on the wall clock; the feedback store asks from worker
// threads.
FeedbackStore::NowFunction secondsSince1970(SessionStore::WallClock clock) {
    return [clock = std::move(clock)] { return std::chrono::duration<double>(clock().time_since_epoch()).count(); };
}

// The whole rules tick, while the state lives.
Task<void> tickRulesWhileAlive(std::weak_ptr<AppState> weak) {
    Task<void> tick;
    if (const auto live = weak.lock()) tick = live->workload().tickRules();
    if (tick.valid()) co_await std::move(tick);
}

} // namespace

std::shared_ptr<AppState> AppState::make(AppEnvironment environment) {
    auto state = std::make_shared<AppState>(Private{}, std::move(environment));
    state->connectParts();
    return state;
}

// Where a lower part's work reaches up: the watcher's front app, the agent
// rules, the health readings and the Focus tab. A hook that finds this
// state gone answers as the part would alone.
void AppState::connectParts() {
    const std::weak_ptr<AppState> weak = weak_from_this();
    WorkloadControl::Hooks workload;
    workload.frontBundleId = [weak]() -> std::optional<std::string> {
        const auto live = weak.lock();
        return live ? live->focusControl_.frontBundleId() : std::nullopt;
    };
    workload.agentRulesControlling = [weak] {
        const auto live = weak.lock();
        return live && !live->leases_.agentRules()->controlled().empty();
    };
    workload.tickAgentRules = [weak] {
        const auto live = weak.lock();
        return live ? live->leases_.tickAgentRules() : Task<void>();
    };
    const auto refresh = [weak] {
        if (const auto live = weak.lock()) live->refresh();
    };
    workload.refresh = refresh;
    workload.rulesTicked = [weak] {
        if (const auto live = weak.lock()) live->focusControl_.updateFocusWatcher();
    };
    const auto syncThermalLevel = [weak] {
        if (const auto live = weak.lock()) live->backpack_.syncThermalLevel();
    };
    workload.memorySampled = syncThermalLevel;
    workload.memoryOnScreen = [weak] {
        const auto live = weak.lock();
        return live && live->dashboard_.memoryOnScreen();
    };
    workload.backpackFrozen = [weak] {
        const auto live = weak.lock();
        return live ? live->backpack_.backpackFrozen() : std::set<std::string>();
    };
    workload_.setHooks(std::move(workload));

    leases_.agentRules()->setFrontmostBundle([weak]() -> std::optional<std::string> {
        const auto live = weak.lock();
        return live ? live->context_.frontmostBundleId() : std::nullopt;
    });

    AgentLeases::Hooks leases;
    leases.refresh = refresh;
    leases.tickRules = [weak] { return tickRulesWhileAlive(weak); };
    leases.updateUITimer = [weak] {
        if (const auto live = weak.lock()) live->dashboard_.updateUITimer();
    };
    leases_.setHooks(std::move(leases));

    DashboardActivity::Hooks dashboard;
    dashboard.syncHealth = [weak] {
        if (const auto live = weak.lock()) live->syncHealth();
    };
    dashboard.syncThermalLevel = syncThermalLevel;
    // The dashboard ends before the Focus part it calls.
    dashboard.showFocusTab = [&focus = focusControl_] { return focus.showFocusTab(); };
    dashboard_.setHooks(std::move(dashboard));
}

AppState::AppState(Private, AppEnvironment environment)
    : context_(environment),
      session_(context_, environment),
      workload_(context_, session_, environment),
      leases_(context_, session_, environment),
      focusControl_(context_, workload_, environment),
      backpack_(context_, session_, workload_, environment),
      blockers_(context_, workload_, environment),
      nuclear_(context_, session_, workload_, leases_, environment),
      dashboard_(context_, session_, workload_, blockers_, environment),
      feedback(context_.executor(), std::nullopt, environment.besideConfig(FeedbackStore::defaultOutboxURL()),
               secondsSince1970(environment.clock), environment.feedbackTransport) {}

} // namespace qvn
