#pragma once
// The application's one observable state: it owns the parts (the shared
// context, session, workload, agent-lease, Focus, Backpack, blockers-and-disk,
// Nuclear and dashboard parts, and the feedback store), answers what the
// workload and agent-lease parts ask of the parts above them, starts them
// and orders their quit. make() builds every store and reader,
// starts no timer and sends nothing to the helper; its one effect outside
// the process is resuming what a previous run left frozen. Start-up work
// begins with the actions. Main executor only. Whatever it hands to a
// store, timer or callback holds it weakly.

#include "QuorvaneApp/State/AgentLeases.hpp"
#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/AppEnvironment.hpp"
#include "QuorvaneApp/State/BackpackControl.hpp"
#include "QuorvaneApp/State/BlockersAndDisk.hpp"
#include "QuorvaneApp/State/DashboardActivity.hpp"
#include "QuorvaneApp/State/FocusControl.hpp"
#include "QuorvaneApp/State/Nuclear.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Services/FeedbackStore.hpp"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvn {

class AppState : public std::enable_shared_from_this<AppState>,
                 private WorkloadControl::Above,
                 private AgentLeases::Above {
    struct Private {};

    // The parts come first, in floor order: every member below may use
    // them, and they end last.
    AppContext context_;
    SessionControl session_;
    WorkloadControl workload_;
    AgentLeases leases_;
    FocusControl focusControl_;
    BackpackControl backpack_;
    BlockersAndDisk blockers_;
    Nuclear nuclear_;
    DashboardActivity dashboard_;

public:
    static constexpr Duration kHealthInterval = std::chrono::seconds(10);

    // The one AppState of the process.
    static std::shared_ptr<AppState> make(AppEnvironment environment);
    AppState(Private, AppEnvironment environment);
    AppState(const AppState&) = delete;
    AppState& operator=(const AppState&) = delete;
    ~AppState();

    AppContext& context() { return context_; }
    const AppContext& context() const { return context_; }
    SessionControl& session() { return session_; }
    const SessionControl& session() const { return session_; }
    WorkloadControl& workload() { return workload_; }
    const WorkloadControl& workload() const { return workload_; }
    AgentLeases& leases() { return leases_; }
    const AgentLeases& leases() const { return leases_; }
    FocusControl& focusControl() { return focusControl_; }
    const FocusControl& focusControl() const { return focusControl_; }
    BackpackControl& backpack() { return backpack_; }
    const BackpackControl& backpack() const { return backpack_; }
    BlockersAndDisk& blockers() { return blockers_; }
    const BlockersAndDisk& blockers() const { return blockers_; }
    Nuclear& nuclear() { return nuclear_; }
    DashboardActivity& dashboard() { return dashboard_; }
    const DashboardActivity& dashboard() const { return dashboard_; }

    FeedbackStore feedback;

    // Once, when launching has finished: asks for notification permission
    // (from a bundle only), loads Focus and starts the start-up task without
    // waiting for it.
    void start();
    // Copies the configuration and the rules state from their stores,
    // notifying even when nothing changed, and starts or stops the front-app
    // watcher for the rules now in force.
    void refresh() override;
    // The countdown mirror, then the rules and health timers; once, from
    // start().
    void startTimers();
    // The helper's flags, the power state and the frozen apps, then the
    // Backpack part's health readings; each step only while this state
    // lives.
    Task<void> healthTick();

private:
    // What the workload part asks of the parts above it.
    std::optional<std::string> frontBundleId() const override { return focusControl_.frontBundleId(); }
    bool agentRulesControlling() const override { return !leases_.agentRules()->controlled().empty(); }
    void rulesTicked() override { focusControl_.updateFocusWatcher(); }
    void memorySampled() override { backpack_.syncThermalLevel(); }
    bool memoryOnScreen() const override { return dashboard_.memoryOnScreen(); }
    Task<void> tickAgentRules() override { return leases_.tickAgentRules(); }
    std::set<std::string> backpackFrozen() const override { return backpack_.backpackFrozen(); }
    // What the agent-lease part asks of the parts around it. The tick
    // holds this state weakly.
    Task<void> tickRules() override;
    void updateUITimer() override { dashboard_.updateUITimer(); }

    std::optional<RepeatingTimer> healthTimer_;

    Task<void> startupTask();
};

} // namespace qvn
