#pragma once
// Which rule and which declaration steer a session, and what auto means for
// it. Pure: the rules store hands in what it holds.

#include "QVNCore/Agents/AgentRuleDocument.hpp"
#include "QVNCore/Agents/AgentRulesState.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvn::AgentRuleMatching {

using SessionRules = std::map<std::string, AgentRule>; // by session id
using FrontmostBundle = std::function<std::optional<std::string>()>;

// The session's own rule, else the covering project rule with the longest
// folder (the first in document order among equals), else the first rule
// for its harness.
std::optional<AgentRuleMatch> match(const AgentSession& session, const SessionRules& sessionRules,
                                    const AgentRuleDocument& document);

// Among the intents in listing order: the newest naming the root pid, else
// the covering project intent with the longest folder (the newest among
// equals), else the newest for the harness. Among equals the earlier listed
// wins.
std::optional<AgentIntent> declaration(const AgentSession& session, const std::vector<AgentIntent>& intents);

// Auto is full only while the app that launched the session is frontmost;
// every other mode is itself. Asks `frontmostBundle` at most once.
RuleMode resolve(RuleMode mode, const AgentSession& session, const FrontmostBundle& frontmostBundle);

// Session rules and document rules by addedAt, then target, then value.
std::vector<AgentRule> sortedRules(const SessionRules& sessionRules, const AgentRuleDocument& document);

} // namespace qvn::AgentRuleMatching
