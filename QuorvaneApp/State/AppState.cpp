/*
 * Builds the parts of the application state on one another, lower ones first, and ties the links
 * by which the workload and agent-lease parts call back up. The destructor unties those links
 * before the parts go.
 */
#include "QuorvaneApp/State/AppState.hpp"

#include <chrono>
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
    // The strong pointer lasts only for this statement, so a suspended tick does not keep the
    // state alive. If the state is already gone, the task stays empty and is not awaited.
    if (const auto live = weak.lock()) tick = live->workload().tickRules();
    if (tick.valid()) co_await std::move(tick);
}

} // namespace

std::shared_ptr<AppState> AppState::make(AppEnvironment environment) {
    // weak_from_this() gives a usable pointer only when a shared_ptr owns the object, which this
    // call arranges.
    return std::make_shared<AppState>(Private{}, std::move(environment));
}

AppState::AppState(Private, AppEnvironment environment)
    : context_(environment.mainExecutor(), environment.contextUses()),
      session_(context_, environment.sessionUses()),
      workload_(context_, session_, environment.workloadUses()),
      leases_(context_, session_, environment.agentRules(), environment.decisionsURL()),
      focusControl_(context_, workload_, environment.focusSetup()),
      backpack_(context_, session_, workload_, environment.backpackUses()),
      blockers_(context_, workload_, environment.assertionReader, environment.diskUsage),
      nuclear_(context_, session_, workload_, leases_, environment.runningApplications),
      dashboard_(context_, session_, workload_, blockers_, backpack_, focusControl_, environment.coreLoadReaders),
      feedback(context_.executor(), std::nullopt, environment.besideConfig(FeedbackStore::defaultOutboxURL()),
               secondsSince1970(environment.clock), environment.feedbackTransport) {
    // Linked only now because the upward calls reach members such as dashboard_ and backpack_,
    // which are built after workload_ and leases_.
    workload_.setAbove(this);
    leases_.setAbove(this);
}

// From here on the parts answer alone, as they would without this state.
AppState::~AppState() {
    // Members are destroyed in reverse order, so dashboard_ and backpack_ go before workload_. A
    // link left in place would let a late call reach a destroyed part.
    leases_.setAbove(nullptr);
    workload_.setAbove(nullptr);
}

Task<void> AppState::tickRules() { return tickRulesWhileAlive(weak_from_this()); }

} // namespace qvn
