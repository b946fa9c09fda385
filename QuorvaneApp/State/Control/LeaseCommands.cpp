/*
 * Answers two read-only control commands: one reports who holds or waits on wake leases, the other
 * lists recent entries of the decision log. Both look up the live state, read it without waiting
 * and pass the records to the shared JSON builders. Nothing here changes a lease or a setting.
 */
#include "QuorvaneApp/State/Control/LeaseCommands.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "QuorvaneApp/State/Control/ControlResults.hpp"
#include "QuorvaneApp/State/Control/LiveState.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

constexpr std::int64_t kDefaultDecisionLimit = 50;
constexpr std::int64_t kMaxDecisionLimit = 200;

json intentList(const std::vector<AgentIntent>& intents, WallTime now) {
    json list = json::array();
    for (const AgentIntent& intent : intents) list.push_back(intentObject(intent, now));
    return list;
}

Task<json> leaseStatus(std::weak_ptr<AppState> weak) {
    const auto state = live(weak);
    const AgentLeases& leases = state->leases();
    const WakeLeaseSummary& summary = leases.leaseSummary().value();
    // One moment serves the three lists, so their remaining times can be compared.
    const WallTime now = leases.now();
    co_return json{
        {"should_keep_awake", summary.shouldKeepAwake()},
        {"active", leases.agentLeaseActive().value()},
        {"manual_session", state->session().snapshot().value().isActive()},
        {"overridden_until_manual_start", state->session().leasesOverriddenUntilNextManualStart()},
        {"holder_count", summary.holders().size()},
        {"holders", intentList(summary.holders(), now)},
        {"waiting_for_user", intentList(summary.waitingForUser(), now)},
        {"waiting_for_resource", intentList(summary.waitingForResource(), now)},
    };
}

// A missing limit gives 50, 500 is cut to 200 without an error, and 0 or a negative number is
// refused. The log is thus asked for 1 to 200 entries.
std::int64_t decisionLimit(const json& args) {
    if (!args.contains("limit")) return kDefaultDecisionLimit;
    const std::int64_t value = requireInt(args["limit"], "limit");
    if (value < 1) throw ControlFailure("bad_request", "limit must be > 0.");
    return std::min(value, kMaxDecisionLimit);
}

Task<json> listDecisions(std::weak_ptr<AppState> weak, json args) {
    const std::int64_t limit = decisionLimit(args);
    json decisions = json::array();
    for (const DecisionEntry& entry : live(weak)->leases().decisionLog().recent(limit)) {
        decisions.push_back(decisionObject(entry));
    }
    // count has to stay ahead of decisions: the braced list is evaluated from left to right, and
    // the size is gone once the array has been moved.
    co_return json{{"count", decisions.size()}, {"decisions", std::move(decisions)}};
}

} // namespace

ControlCommandTable leaseCommands(const std::weak_ptr<AppState>& state) {
    return {
        {"lease.status", [state](const json&) { return leaseStatus(state); }},
        {"decisions.list", [state](const json& args) { return listDecisions(state, args); }},
    };
}

} // namespace qvn
