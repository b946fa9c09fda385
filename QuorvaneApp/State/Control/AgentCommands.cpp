#include "QuorvaneApp/State/Control/AgentCommands.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Control/AgentSessionTarget.hpp"
#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "QuorvaneApp/State/Control/ControlResults.hpp"
#include "QuorvaneApp/State/Control/LiveState.hpp"
#include "QVNCore/Agents/AgentRule.hpp"
#include "QVNCore/Agents/AgentRuleDocument.hpp"
#include "QVNCore/Support/UnicodeText.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

json agentRowsNow(const AppState& state) {
    return agentSessionList(state.leases().agentRulesState().value(), state.context().wallTime());
}

// The scope is exact; the value goes to the store as received, which
// canonicalises a folder and checks a harness.
AgentRuleTarget agentTargetOf(const json& args) {
    const std::string scope = requireString(controlArgument(args, "scope"), "scope");
    std::string value =
        requireStringWithin(controlArgument(args, "value"), "value", AgentRuleDocument::maxValueBytes);
    const auto kind = parseEnum<AgentRuleTarget::Kind>(scope);
    if (!kind) throw ControlFailure("bad_request", "scope must be session, project or harness.");
    return {*kind, std::move(value)};
}

// Checked on the main thread just before the change is awaited: it takes
// the busy key before anything else runs, so the answer holds.
void requireAgentRulesFree(const AppState& state) {
    requireNoOtherChange(state.context().busy().contains("agentRules"), "agent rule change");
}

// A new rule past the bound is refused; changing one that exists is not.
void requireRoomForAgentRule(const AppState& state, const AgentRuleTarget& target) {
    const std::vector<AgentRule> rules = state.leases().agentRules()->rules();
    const std::string kind(toString(target.kind));
    const bool exists = std::any_of(rules.begin(), rules.end(),
                                    [&](const auto& rule) { return rule.target == kind && rule.value == target.value; });
    if (!exists && rules.size() >= AgentRuleDocument::maxRules) {
        throw ControlFailure("bad_request", "There are " + std::to_string(AgentRuleDocument::maxRules) +
                                                " agent rules already; remove one first.");
    }
}

// The coroutines take their arguments by value: a Task starts only when
// awaited, after the call that made it has returned. Each takes the state
// again after every wait.
Task<json> agentsList(std::weak_ptr<AppState> weak) { co_return agentRowsNow(*live(weak)); }

// "default" removes the rule; agent rules take no auto mode.
Task<json> agentsSetRule(std::weak_ptr<AppState> weak, json args) {
    AgentRuleTarget target = agentTargetOf(args);
    const std::string mode = lowercased(requireString(controlArgument(args, "mode"), "mode"));
    const bool removes = mode == "default";
    const std::optional<RuleMode> parsed = removes ? std::nullopt : parseEnum<RuleMode>(mode);
    if (!removes && (!parsed || parsed == RuleMode::automatic)) {
        throw ControlFailure("bad_request", "mode must be eco or full.");
    }
    requireAgentRulesFree(*live(weak));
    if (!removes) requireRoomForAgentRule(*live(weak), target);
    json result;
    if (removes) {
        Task<bool> removing = live(weak)->leases().removeAgentRule(std::move(target));
        result = co_await std::move(removing) ? "default" : "invalid";
    } else {
        Task<RuleChangeResult> setting = live(weak)->leases().setAgentRule(std::move(target), *parsed);
        result = ruleOutcomeText(co_await std::move(setting));
    }
    co_return json{{"result", std::move(result)}, {"agents", agentRowsNow(*live(weak))}};
}

Task<json> agentsClearRule(std::weak_ptr<AppState> weak, json args) {
    AgentRuleTarget target = agentTargetOf(args);
    requireAgentRulesFree(*live(weak));
    Task<bool> removing = live(weak)->leases().removeAgentRule(std::move(target));
    const bool removed = co_await std::move(removing);
    co_return json{{"removed", removed}, {"agents", agentRowsNow(*live(weak))}};
}

[[noreturn]] void noLiveProcesses() {
    throw ControlFailure("not_found", "That agent session has no live processes.");
}

// The session a request means; one without processes cannot be frozen or
// thawed.
AgentRulesState::SessionRow agentSessionFor(const AppState& state, const json& args) {
    AgentRulesState::SessionRow row = findAgentSession(state.leases().agentRulesState().value().sessions, args);
    if (row.session.pids.empty()) noLiveProcesses();
    return row;
}

// A row can be a tick old, and a freeze stops the whole tree below its
// root: a root that no longer runs as the process the row found would
// stop whatever took its pid.
Task<json> agentsFreeze(std::weak_ptr<AppState> weak, json args) {
    const AgentRulesState::SessionRow row = agentSessionFor(*live(weak), args);
    if (!agentRootStillRuns(row.session, live(weak)->workload().processListing())) noLiveProcesses();
    const json agent = agentSessionObject(row, live(weak)->context().wallTime());
    Task<void> freezing = live(weak)->workload().freeze(agentSessionApp(row.session));
    co_await std::move(freezing);
    co_return json{{"agent", agent}, {"frozen", live(weak)->workload().frozenNames().value()}};
}

// Not checked like a freeze: a continue signal harms nothing, and a thaw
// must still reach the tree after its root has ended.
Task<json> agentsThaw(std::weak_ptr<AppState> weak, json args) {
    const AgentRulesState::SessionRow row = agentSessionFor(*live(weak), args);
    const json agent = agentSessionObject(row, live(weak)->context().wallTime());
    SampledApp app = agentSessionApp(row.session);
    Task<void> thawing = live(weak)->workload().thaw(std::move(app.pids), std::move(app.name));
    co_await std::move(thawing);
    co_return json{{"agent", agent}, {"frozen", live(weak)->workload().frozenNames().value()}};
}

} // namespace

ControlCommandTable agentCommands(const std::weak_ptr<AppState>& state) {
    return {
        {"agents.list", [state](const json&) { return agentsList(state); }},
        {"agents.set_rule", [state](const json& args) { return agentsSetRule(state, args); }},
        {"agents.clear_rule", [state](const json& args) { return agentsClearRule(state, args); }},
        {"agents.freeze", [state](const json& args) { return agentsFreeze(state, args); }},
        {"agents.thaw", [state](const json& args) { return agentsThaw(state, args); }},
    };
}

} // namespace qvn
