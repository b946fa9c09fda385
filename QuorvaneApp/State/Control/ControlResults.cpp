/*
 * Turns the application's live state and its records into the JSON that control replies carry. The
 * status object is the root: it pulls current values from the session, workload, lease and focus
 * parts of the state and hands them to the smaller builders, which can also be called on their
 * own. Optional values mostly go through one helper that writes null, so their keys stay present.
 * Time left is worked out against a moment the caller passes in, which keeps the entries of one
 * list consistent.
 */
#include "QuorvaneApp/State/Control/ControlResults.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QVNCore/Support/TimeCodec.hpp"

#include <algorithm>
#include <exception>
#include <string>

namespace qvn {
namespace {

using nlohmann::json;

template <class T>
json orNull(const std::optional<T>& value) {
    return value ? json(*value) : json(nullptr);
}

// A set's identifiers in plain string order; std::set already keeps it.
json sortedIdentifiers(const std::set<std::string>& identifiers) {
    return json(std::vector<std::string>(identifiers.begin(), identifiers.end()));
}

json applicationMember(const AppState& state) {
    const DashboardActivity& dashboard = state.dashboard();
    json visibleTab = nullptr;
    if (dashboard.visibleTab()) visibleTab = toString(*dashboard.visibleTab());
    // nlohmann reads a braced list as an object when its elements are pairs that start with a
    // string, and as an array otherwise. The builders here rely on that, so one entry with a
    // non-string first half would turn the whole object into an array.
    return {
        {"version", state.context().appVersionString()},
        {"dashboard_visible", dashboard.dashboardVisible().value()},
        {"visible_tab", visibleTab},
    };
}

} // namespace

// Reads current values without refreshing them first, so a part with no data yet shows up in its
// empty form, such as {} for memory. Focus comes from the controller's snapshot rather than the
// state's copy, and agent declarations are timed against the context's wall clock.
json statusObject(const AppState& state) {
    return {
        {"app", applicationMember(state)},
        {"session", sessionObject(state.session())},
        {"config", configurationObject(state.session().config().value())},
        {"helper", helperObject(state.session())},
        {"power", powerObject(state.session().powerSnapshot().value())},
        {"thermal", toString(state.backpack().thermalLevel().value())},
        {"nuclear_ready", state.session().nuclearReady().value()},
        {"frozen", state.workload().frozenNames().value()},
        {"rules", appRuleList(state.workload().rulesState().value())},
        {"agents", agentSessionList(state.leases().agentRulesState().value(), state.context().wallTime())},
        {"focus", focusStatusObject(state.focusControl().focus().snapshot.value())},
        {"memory", memoryObject(state.workload().memory().value())},
        {"disk_scanned", state.blockers().diskItems().value().size()},
    };
}

json sessionObject(const SessionControl& session) {
    const SessionSnapshot& snapshot = session.snapshot().value();
    return {
        {"kind", toString(snapshot.kind)},
        {"active", snapshot.isActive()},
        {"remaining", snapshot.remaining},
        {"total", snapshot.totalDuration},
        {"title", session.statusTitle()},
    };
}

json configurationObject(const AppConfig& config) {
    try {
        // The assignment runs the conversion defined for the config type. A result that isn't an
        // object is treated like a thrown error, so readers can look up keys without checking the
        // type first.
        json encoded = config;
        return encoded.is_object() ? encoded : json::object();
    } catch (const std::exception&) {
        return json::object();
    }
}

json helperObject(const SessionControl& session) {
    return {
        {"healthy", session.helperReady()},
        {"sleep_disabled", orNull(session.helperSleepDisabled().value())},
        {"low_power_mode", orNull(session.lowPowerMode().value())},
        {"error", orNull(session.helperError().value())},
    };
}

json saveWarningObject(const SessionControl& session) { return orNull(session.saveWarning()); }

json powerObject(const std::optional<PowerSnapshot>& power) {
    if (!power) return json::object();
    return {{"on_ac", power->onAC}, {"percent", orNull(power->percent)}};
}

// A missing sample gives {}, while a sample without swap figures keeps the swap key as null, so
// the two cases stay apart. Apps keep the order of the sample.
json memoryObject(const std::optional<SampleSnapshot>& sample) {
    if (!sample) return json::object();
    const SystemMetrics& system = sample->system;
    json swap = nullptr;
    if (system.swap) swap = {{"used_mb", system.swap->usedMB}, {"total_mb", system.swap->totalMB}};
    json apps = json::array();
    for (const SampledApp& app : sample->apps) apps.push_back(sampledAppObject(app));
    return {
        {"cpu_exact", sample->cpuExact},
        {"timestamp", formatIso8601(secondsSince1970(sample->timestamp))},
        {"total_ram_mb", system.totalRAMMB},
        {"pressure_free_pct", orNull(system.pressureFreePct)},
        {"swap", std::move(swap)},
        {"apps", std::move(apps)},
    };
}

json sampledAppObject(const SampledApp& app) {
    json origins = json::array();
    for (const ProcessOrigin& origin : app.origins) origins.push_back(origin.name);
    return {
        {"name", app.name},
        {"bundle_id", orNull(app.bundleId)},
        {"kind", app.kind},
        {"memory_mb", app.memMB},
        {"memory_percent", app.memPercent},
        {"cpu", app.cpu},
        {"process_count", app.processCount},
        {"pids", app.pids},
        {"frozen", app.frozen},
        {"partial", app.partial},
        {"core", app.core},
        {"origins", std::move(origins)},
    };
}

json appRuleObject(const RulesState::Row& row) {
    return {
        {"bundle_id", row.bundleId},
        {"name", row.name},
        {"mode", toString(row.mode)},
        {"added_at", row.addedAt},
    };
}

// No rules gives [] and not null, because the list starts as an array; a default json would stay
// null with nothing pushed.
json appRuleList(const RulesState& rules) {
    json list = json::array();
    for (const RulesState::Row& row : rules.rules) list.push_back(appRuleObject(row));
    return list;
}

// A result marked ok but carrying no mode also reads "invalid", so the dereference below is
// reached with a mode present.
std::string ruleOutcomeText(const RuleChangeResult& result) {
    if (result.kind != RuleChangeResult::Kind::ok || !result.mode) return "invalid";
    return "ok:" + std::string(toString(*result.mode));
}

// Joins three sources in one object: the session itself, the rule matched to it and the agent's
// own declaration. The last two may be missing and then become null. wake_lease says what the
// declaration asks for, holds_lease what the row reports, so the two can differ.
json agentSessionObject(const AgentRulesState::SessionRow& row, std::chrono::system_clock::time_point now) {
    const AgentSession& session = row.session;
    const std::optional<AgentIntent>& declaration = row.declaration;
    json waitingReason = nullptr;
    const AgentTaskState state = row.taskState();
    // The reason is passed on for the two waiting states alone: a task in another state with the
    // reason "tests" gets null, and so does a waiting one whose reason is an empty string.
    if (declaration && (state == AgentTaskState::waitingUser || state == AgentTaskState::waitingResource) &&
        declaration->reason && !declaration->reason->empty()) {
        waitingReason = *declaration->reason;
    }
    const std::optional<RuleMode> mode = row.effectiveMode();
    return {
        {"session_id", session.id},
        {"harness", toString(session.harness)},
        {"project", session.projectPath},
        {"project_name", session.projectName},
        {"source", session.sourceName},
        {"source_bundle_id", orNull(session.sourceBundleId)},
        {"root_pid", session.rootPid},
        {"pids", session.pids},
        {"memory_mb", session.memoryMB},
        {"state", toString(state)},
        {"wake_lease", declaration && declaration->wakeLease},
        {"holds_lease", row.holdsWakeLease()},
        {"waiting_reason", std::move(waitingReason)},
        {"manual_rule", row.match ? agentRuleObject(*row.match) : json(nullptr)},
        {"declared", declaration ? declarationObject(*declaration, now) : json(nullptr)},
        {"effective_mode", mode ? json(toString(*mode)) : json(nullptr)},
    };
}

json agentSessionList(const AgentRulesState& agents, std::chrono::system_clock::time_point now) {
    json list = json::array();
    for (const AgentRulesState::SessionRow& row : agents.sessions) list.push_back(agentSessionObject(row, now));
    return list;
}

json agentRuleObject(const AgentRuleMatch& match) {
    return {{"scope", toString(match.target.kind)}, {"value", match.target.value}, {"mode", toString(match.mode)}};
}

json declarationObject(const AgentIntent& intent, std::chrono::system_clock::time_point now) {
    return {
        {"id", intent.id},
        {"mode", toString(intent.mode)},
        {"max_concurrent", orNull(intent.maxConcurrent)},
        {"expires_at", intent.expiresAt()},
        {"remaining", intent.remainingSeconds(now)},
    };
}

// The three identifier lists come from sets and are therefore sorted and free of duplicates, so
// the same sets give the same text. The vault entries keep the snapshot's order instead.
json focusStatusObject(const FocusSnapshot& snapshot) {
    json sessionEnd = nullptr;
    if (snapshot.sessionEnd) sessionEnd = formatIso8601(*snapshot.sessionEnd);
    json vault = json::array();
    for (const VaultEntry& entry : snapshot.vaultEntries) vault.push_back(vaultObject(entry));
    return {
        {"active", snapshot.isActive},
        {"session_end", std::move(sessionEnd)},
        {"challenge", toString(snapshot.challenge)},
        {"grace_seconds", snapshot.graceSeconds},
        {"blocked", sortedIdentifiers(snapshot.blockedBundleIds)},
        {"hidden", sortedIdentifiers(snapshot.hiddenBundleIds)},
        {"vaulted", sortedIdentifiers(snapshot.vaultedBundleIds)},
        {"vault", std::move(vault)},
        {"last_error", orNull(snapshot.lastError)},
        {"load_warning", orNull(snapshot.loadWarning)},
        {"vault_unavailable", snapshot.vaultUnavailable},
    };
}

json vaultObject(const VaultEntry& entry) {
    return {{"bundle_id", entry.bundleId}, {"name", entry.name}, {"original_path", entry.originalPath}};
}

// Adds to the short form what the declaration says of its task: harness, project, root pid, state,
// reason and lease request. max_concurrent is left to the short form.
json intentObject(const AgentIntent& intent, WallTime now) {
    return {
        {"id", intent.id},
        {"harness", orNull(intent.harness)},
        {"project", orNull(intent.project)},
        {"root_pid", orNull(intent.rootPid)},
        {"state", toString(intent.state)},
        {"wake_lease", intent.wakeLease},
        {"mode", toString(intent.mode)},
        {"reason", orNull(intent.reason)},
        {"expires_at", intent.expiresAt()},
        {"remaining", intent.remainingSeconds(now)},
    };
}

// The time is given twice from one value: ts as the stored number and time as text. The formatter
// takes seconds since 1970, so a ts of 0 would come out as the first moment of that year.
json decisionObject(const DecisionEntry& entry) {
    return {
        {"ts", entry.ts},
        {"time", formatIso8601(static_cast<double>(entry.ts))},
        {"actor", entry.actor},
        {"action", entry.action},
        {"intent", orNull(entry.intent)},
        {"state", orNull(entry.state)},
        {"reason", orNull(entry.reason)},
        {"holders", orNull(entry.holders)},
    };
}

json focusAppObject(const InstalledApp& app, const std::map<std::string, VaultEligibility>& eligibility) {
    // Looked up with find because the map is const and operator[] would have to insert a missing
    // entry. An absent verdict and one other than eligible both give false.
    const auto verdict = eligibility.find(app.bundleId);
    return {
        {"bundle_id", app.bundleId},
        {"name", app.name},
        {"path", app.path},
        {"system", app.isSystem},
        {"vault_eligible", verdict != eligibility.end() && verdict->second == VaultEligibility::eligible},
    };
}

} // namespace qvn
