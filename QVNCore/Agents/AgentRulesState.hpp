#pragma once
// What the agent rules say about the sessions found at the last tick: the
// rule and the declaration that apply to each, and every rule in one list.

#include "QVNCore/Agents/AgentIntent.hpp"
#include "QVNCore/Agents/AgentRule.hpp"
#include "QVNCore/Agents/AgentSession.hpp"

#include <optional>
#include <string>
#include <vector>

namespace qvn {

// The rule that applies to a session, with its mode as stored (auto stays
// auto).
struct AgentRuleMatch {
    AgentRuleTarget target;
    RuleMode mode = RuleMode::full;
    bool operator==(const AgentRuleMatch&) const = default;
};

struct AgentRulesState {
    struct SessionRow {
        AgentSession session;
        std::optional<AgentRuleMatch> match;
        std::optional<AgentIntent> declaration;

        const std::string& id() const { return session.id; }
        // The rule's mode, else the declaration's; a rule always wins.
        std::optional<RuleMode> effectiveMode() const;
        // Running when nothing was declared.
        AgentTaskState taskState() const;
        // A declaration that asks for the lease and is running or waiting
        // for local work.
        bool holdsWakeLease() const;

        bool operator==(const SessionRow&) const = default;
    };

    std::vector<SessionRow> sessions; // in the order discovery gave
    std::vector<AgentRule> rules;     // by addedAt, then target, then value

    bool operator==(const AgentRulesState&) const = default;
};

} // namespace qvn
