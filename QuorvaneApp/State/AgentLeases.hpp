#pragma once
// Agent rules and wake leases: the agent rules store and the decision log,
// with the agent rows, the lease summary and the lease's state. Every rules
// tick runs the agent rules while agent-native rules are on (and undoes them
// when off), then asks the session store to keep the Mac awake while some
// agent declares running work with a wake lease, and to let it sleep once
// none does. Leases, refusals, releases, "Sleep now" and the user's agent
// rules go into the decision log, whose one writer this part is. With the
// shutting-down gate closed, no lease is taken and no agent rule set.
// Every task holds this part through its lifetime. Main executor only.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QVNCore/Agents/AgentRulesState.hpp"
#include "QVNCore/Agents/AgentRulesStore.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/Published.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/KeepAwake/DecisionLog.hpp"
#include "QVNCore/KeepAwake/WakeLeaseSummary.hpp"
#include "QVNCore/Support/StateLocation.hpp"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qvn {

class AgentLeases {
public:
    // What the parts around this one do for it. Without one, a refresh is
    // the session's own and nothing else is asked.
    class Above {
    public:
        // Copies the configuration for every part.
        virtual void refresh() = 0;
        // The whole rules tick, whose last step is tickAgentRules.
        virtual Task<void> tickRules() = 0;
        // The dashboard's countdown timer follows the session.
        virtual void updateUITimer() = 0;

    protected:
        ~Above() = default;
    };

    // `rules` builds the agent rules store, whose clock the summaries also
    // follow; `decisionsURL` is the decision log's file.
    AgentLeases(AppContext& context, SessionControl& session, AgentRulesStore::Dependencies rules,
                StateLocation decisionsURL);
    AgentLeases(const AgentLeases&) = delete;
    AgentLeases& operator=(const AgentLeases&) = delete;

    // Null detaches: the part then acts alone.
    void setAbove(Above* above) { above_ = above; }

    const Published<AgentRulesState>& agentRulesState() const { return agentRulesState_; }
    const Published<WakeLeaseSummary>& leaseSummary() const { return leaseSummary_; }
    // The session store last confirmed that an agent lease keeps the Mac
    // awake.
    const Published<bool>& agentLeaseActive() const { return agentLeaseActive_; }
    // Why the last wanted lease was refused.
    const Published<std::optional<std::string>>& leaseRejectionReason() const { return leaseRejectionReason_; }

    // Shared: its operations outlive this part only to end without acting.
    const std::shared_ptr<AgentRulesStore>& agentRules() const { return agentRules_; }
    DecisionLog& decisionLog() { return decisionLog_; }
    const DecisionLog& decisionLog() const { return decisionLog_; }
    // The wall clock the summaries are made by.
    WallTime now() const { return clock_(); }

    // The agent step of the rules tick, ending with updateWakeLeases.
    Task<void> tickAgentRules();
    // The lease summary of the rows' declarations, and the lease brought in
    // line with it.
    Task<void> updateWakeLeases();
    // Invalid, or false, at once while another agent rule change runs.
    Task<RuleChangeResult> setAgentRule(AgentRuleTarget target, RuleMode mode);
    Task<bool> removeAgentRule(AgentRuleTarget target);
    // Every agent process back to full, no rows, and the lease released.
    Task<void> restoreAgentRules();
    // The one switch of agent-native rules: saved and published once, then a
    // rules tick (on) or a restore (off) started without waiting for it.
    void setAgentNativeRules(bool value);
    // Ends the keep-awake session and the lease; agents take no new lease
    // until the user starts a session.
    Task<void> sleepNow();

private:
    // Snapshot fixtures set the published fields straight.
    friend class PartFixtureAccess;
    using Self = LifetimeRef<AgentLeases>;
    static Task<void> tickRun(Self self);
    static Task<void> leaseRun(Self self);
    static Task<RuleChangeResult> setRuleRun(Self self, AgentRuleTarget target, RuleMode mode);
    static Task<bool> removeRuleRun(Self self, AgentRuleTarget target);
    static Task<void> restoreRun(Self self);
    static Task<void> sleepRun(Self self);

    WakeLeaseSummary summarize() const;
    void settleLease(bool wanted, const WakeLeaseSummary& summary, const AgentLeaseOutcome& outcome);
    void clearRows() { agentRulesState_.setIfChanged(AgentRulesState{}); }
    void showRuleError(const std::string& fallback);
    void refresh();
    void record(DecisionEntry entry);
    void recordLease(std::string action, std::string reason, std::size_t holders);

    AppContext& context_;
    SessionControl& session_;
    SessionStore::WallClock clock_;
    std::shared_ptr<AgentRulesStore> agentRules_;
    DecisionLog decisionLog_;
    Above* above_ = nullptr;

    Published<AgentRulesState> agentRulesState_;
    Published<WakeLeaseSummary> leaseSummary_;
    Published<bool> agentLeaseActive_{false};
    Published<std::optional<std::string>> leaseRejectionReason_;
    Lifetime lifetime_;
};

} // namespace qvn
