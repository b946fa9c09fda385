/*
 * Carries out the actions that the Workload tab's controls hold as values. perform visits the
 * variant with a Performer, which either changes the view state at once or spawns a task on the
 * workload's executor. Freeze and kill take two steps through pendingAction: an Ask stores the
 * app, followPendingAction keeps it current as new rows arrive, and Confirm consumes it. A
 * dismissal clears it without starting anything.
 */
#include "QuorvaneApp/State/Workload/WorkloadAction.hpp"

#include "QuorvaneApp/State/AgentLeases.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <algorithm>

namespace qvn::WorkloadTab {
namespace {

// Lives only for the one visit and refers to the caller's objects. It needs an overload for each
// alternative of WorkloadAction, or std::visit does not compile.
struct Performer {
    WorkloadControl& workload;
    AgentLeases& agents;
    ViewState& view;

    template <class T>
    void start(Task<T> task) const {
        // Agent rule tasks are spawned here too, so both parts' tasks start on the workload's
        // executor.
        spawn(workload.executor(), std::move(task));
    }

    void operator()(const Act::AskFreeze& ask) const {
        view.pendingAction = PendingAction{PendingAction::Kind::freeze, ask.app};
    }
    void operator()(const Act::AskKill& ask) const {
        view.pendingAction = PendingAction{PendingAction::Kind::kill, ask.app};
    }
    void operator()(const Act::Confirm&) const {
        // A confirmation that arrives after the pending action was dropped or dismissed does
        // nothing.
        if (!view.pendingAction) return;
        // The action is taken out and cleared before the task starts, so a second Confirm finds
        // nothing and cannot start it twice.
        const PendingAction pending = std::move(*view.pendingAction);
        view.pendingAction.reset();
        if (pending.kind == PendingAction::Kind::freeze) {
            start(workload.freeze(pending.app));
        } else {
            start(workload.kill(pending.app));
        }
    }
    void operator()(const Act::Dismiss&) const { view.pendingAction.reset(); }
    void operator()(const Act::Unfreeze& unfreeze) const { start(workload.unfreeze(unfreeze.name)); }
    void operator()(const Act::Thaw& thaw) const { start(workload.thaw(thaw.pids, thaw.name)); }
    void operator()(const Act::UnfreezeAll&) const { start(workload.unfreezeAll()); }
    void operator()(const Act::Refresh&) const { start(workload.refreshMemory(false)); }
    void operator()(const Act::SetRule& rule) const {
        start(workload.setRule(rule.bundleId, rule.name, rule.mode, std::nullopt));
    }
    void operator()(const Act::RemoveRule& rule) const {
        start(workload.removeRule(rule.bundleId, std::vector<pid_t>{}));
    }
    void operator()(const Act::SetAgentRule& rule) const { start(agents.setAgentRule(rule.target, rule.mode)); }
    void operator()(const Act::RemoveAgentRule& rule) const { start(agents.removeAgentRule(rule.target)); }
    // A later pick for the same session replaces the earlier one.
    void operator()(const Act::PickScope& pick) const { view.agentScopes.insert_or_assign(pick.sessionId, pick.target); }
};

} // namespace

WorkloadAction appRuleChoice(const std::string& bundleId, const std::string& name, std::optional<RuleMode> mode) {
    if (mode) return Act::SetRule{bundleId, name, *mode};
    return Act::RemoveRule{bundleId};
}

WorkloadAction agentRuleChoice(const AgentRuleTarget& target, std::optional<RuleMode> mode) {
    if (mode) return Act::SetAgentRule{target, *mode};
    return Act::RemoveAgentRule{target};
}

void perform(const WorkloadAction& action, WorkloadControl& workload, AgentLeases& agents, ViewState& view) {
    std::visit(Performer{workload, agents, view}, action);
}

void setAlertPresented(ViewState& view, bool presented) {
    if (!presented) view.pendingAction.reset();
}

bool followPendingAction(ViewState& view, const std::vector<Row>& rows) {
    if (!view.pendingAction) return false;
    PendingAction& pending = *view.pendingAction;
    // Rows are matched by the sample's name, and rows without a sample never match, so an app that
    // is listed but no longer sampled counts as gone.
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& candidate) {
        return candidate.sample && candidate.sample->name == pending.app.name;
    });
    // The end check must come first, since the frozen test reads the row. A pending kill survives
    // a frozen row; only a freeze has become pointless.
    if (row == rows.end() || (pending.kind == PendingAction::Kind::freeze && row->frozen)) {
        view.pendingAction.reset();
        return true;
    }
    // The kind stays and only the app is replaced, so Confirm passes on the latest sample.
    pending.app = *row->sample;
    return false;
}

} // namespace qvn::WorkloadTab
