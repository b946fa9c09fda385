#include "QuorvaneApp/State/Control/WorkloadCommands.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "QuorvaneApp/State/Control/ControlResults.hpp"
#include "QuorvaneApp/State/Control/LiveState.hpp"
#include "QVNCore/Support/TimeCodec.hpp"
#include "QVNCore/Support/UnicodeText.hpp"
#include "QVNCore/Workload/RulesDocument.hpp"
#include "QVNCore/Workload/RulesStore.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

json appRulesNow(const AppState& state) { return appRuleList(state.workload().rulesState().value()); }

json frozenNow(const AppState& state) { return state.workload().frozenNames().value(); }

// Why a rule change did not happen when writing the rules file failed;
// null for a change that happened or was refused for another reason.
json ruleSaveWarning(const AppState& state, bool failed) {
    const std::optional<std::string> warning = failed ? state.workload().ruleSaveWarning() : std::nullopt;
    return warning ? json(*warning) : json(nullptr);
}

// Checked on the main thread just before the change is awaited: it takes
// the busy key before anything else runs, so the answer holds.
void requireRulesFree(const AppState& state) {
    requireNoOtherChange(state.context().busy().contains("rules"), "rule change");
}

// A new rule past the bound is refused; changing one that exists is not.
void requireRoomForRule(const AppState& state, const std::string& bundleId) {
    const std::vector<RulesState::Row>& rules = state.workload().rulesState().value().rules;
    const bool exists = std::any_of(rules.begin(), rules.end(), [&](const auto& row) { return row.bundleId == bundleId; });
    if (!exists && rules.size() >= RulesDocument::maxRules) {
        throw ControlFailure("bad_request", "There are " + std::to_string(RulesDocument::maxRules) +
                                                " app rules already; remove one first.");
    }
}

// The coroutines take their arguments by value: a Task starts only when
// awaited, after the call that made it has returned. Each takes the state
// again after every wait.
Task<json> rulesList(std::weak_ptr<AppState> weak) { co_return appRulesNow(*live(weak)); }

// "default" removes the rule. The error text names the modes a bridge
// usually wants, though boost is taken too.
Task<json> rulesSet(std::weak_ptr<AppState> weak, json args) {
    const std::string bundleId =
        requireStringWithin(controlArgument(args, "bundle_id"), "bundle_id", RulesDocument::maxTextBytes);
    const json& nameArgument = controlArgument(args, "name");
    const std::string name = nameArgument.is_string()
                                 ? requireStringWithin(nameArgument, "name", RulesDocument::maxTextBytes)
                                 : bundleId;
    const std::string mode = lowercased(requireString(controlArgument(args, "mode"), "mode"));
    const bool removes = mode == "default";
    const std::optional<RuleMode> parsed = removes ? std::nullopt : parseEnum<RuleMode>(mode);
    if (!removes && !parsed) throw ControlFailure("bad_request", "mode must be eco, full or auto.");
    requireRulesFree(*live(weak));
    if (!removes) requireRoomForRule(*live(weak), bundleId);
    std::string result;
    if (removes) {
        Task<bool> removing = live(weak)->workload().removeRule(bundleId, std::nullopt);
        result = co_await std::move(removing) ? "default" : "invalid";
    } else {
        Task<RuleChangeResult> setting = live(weak)->workload().setRule(bundleId, name, *parsed, std::nullopt);
        result = ruleOutcomeText(co_await std::move(setting));
    }
    const auto state = live(weak);
    co_return json{{"result", result},
                   {"rules", appRulesNow(*state)},
                   {"warning", ruleSaveWarning(*state, result == "invalid")}};
}

Task<json> rulesRemove(std::weak_ptr<AppState> weak, json args) {
    const std::string bundleId = requireString(controlArgument(args, "bundle_id"), "bundle_id");
    requireRulesFree(*live(weak));
    Task<bool> removing = live(weak)->workload().removeRule(bundleId, std::nullopt);
    const bool removed = co_await std::move(removing);
    const auto state = live(weak);
    co_return json{{"removed", removed}, {"rules", appRulesNow(*state)}, {"warning", ruleSaveWarning(*state, !removed)}};
}

// A fresh sample whatever the dashboard shows, then one rules tick, so the
// rules and agent rows are current too. `timestamp` is the reply's time;
// the sample's own is in the memory object.
Task<json> workloadSnapshot(std::weak_ptr<AppState> weak) {
    Task<void> sampling = live(weak)->workload().refreshMemory(true);
    co_await std::move(sampling);
    Task<void> ticking = live(weak)->workload().tickRules();
    co_await std::move(ticking);
    const auto state = live(weak);
    co_return json{
        {"memory", memoryObject(state->workload().memory().value())},
        {"frozen", frozenNow(*state)},
        {"rules", appRulesNow(*state)},
        {"agents", agentSessionList(state->leases().agentRulesState().value(), state->context().wallTime())},
        {"timestamp", formatIso8601(secondsSince1970(state->context().wallTime()))},
    };
}

// The first app of the latest sample with that bundle id, else with that
// name, both exact. An existing sample is used however old (the message
// sends a bridge to workload.snapshot); only without any is one taken.
Task<SampledApp> appMatching(std::weak_ptr<AppState> weak, json args) {
    if (!live(weak)->workload().memory().value()) {
        Task<void> sampling = live(weak)->workload().refreshMemory(true);
        co_await std::move(sampling);
    }
    const auto state = live(weak);
    const std::optional<SampleSnapshot>& sample = state->workload().memory().value();
    if (!sample) throw ControlFailure("unavailable", "Could not sample processes.");
    const json& bundleId = controlArgument(args, "bundle_id");
    const json& name = controlArgument(args, "name");
    for (const SampledApp& app : sample->apps) {
        if (bundleId.is_string() && app.bundleId == bundleId.get_ref<const std::string&>()) co_return app;
    }
    for (const SampledApp& app : sample->apps) {
        if (name.is_string() && app.name == name.get_ref<const std::string&>()) co_return app;
    }
    throw ControlFailure("not_found", "No running app matches name or bundle_id. Call workload.snapshot first.");
}

// `app` is the app as the lookup's sample had it, before the action.
Task<json> workloadFreeze(std::weak_ptr<AppState> weak, json args) {
    const SampledApp app = co_await appMatching(weak, args);
    Task<void> freezing = live(weak)->workload().freeze(app);
    co_await std::move(freezing);
    co_return json{{"app", sampledAppObject(app)}, {"frozen", frozenNow(*live(weak))}};
}

// Confirmed before anything is looked up or sampled.
Task<json> workloadKill(std::weak_ptr<AppState> weak, json args) {
    if (!isConfirmed(args)) throw ControlFailure("confirmation", "kill needs confirm=true.");
    const SampledApp app = co_await appMatching(weak, args);
    Task<void> killing = live(weak)->workload().kill(app);
    co_await std::move(killing);
    co_return json{{"app", sampledAppObject(app)}, {"frozen", frozenNow(*live(weak))}};
}

// The name is taken as given: an app that has ended may still be recorded
// as frozen.
Task<json> workloadUnfreeze(std::weak_ptr<AppState> weak, json args) {
    const json& name = controlArgument(args, "name");
    if (!name.is_string()) throw ControlFailure("bad_request", "unfreeze needs name.");
    Task<void> resuming = live(weak)->workload().unfreeze(name.get<std::string>());
    co_await std::move(resuming);
    co_return json{{"frozen", frozenNow(*live(weak))}};
}

Task<json> workloadUnfreezeAll(std::weak_ptr<AppState> weak) {
    Task<void> resuming = live(weak)->workload().unfreezeAll();
    co_await std::move(resuming);
    co_return co_await workloadSnapshot(weak);
}

} // namespace

ControlCommandTable workloadCommands(const std::weak_ptr<AppState>& state) {
    return {
        {"rules.list", [state](const json&) { return rulesList(state); }},
        {"rules.set", [state](const json& args) { return rulesSet(state, args); }},
        {"rules.remove", [state](const json& args) { return rulesRemove(state, args); }},
        {"workload.snapshot", [state](const json&) { return workloadSnapshot(state); }},
        {"workload.freeze", [state](const json& args) { return workloadFreeze(state, args); }},
        {"workload.unfreeze", [state](const json& args) { return workloadUnfreeze(state, args); }},
        {"workload.unfreeze_all", [state](const json&) { return workloadUnfreezeAll(state); }},
        {"workload.kill", [state](const json& args) { return workloadKill(state, args); }},
    };
}

} // namespace qvn
