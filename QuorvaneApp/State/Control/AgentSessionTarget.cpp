/*
 * Picks one session row from a request's arguments, and prepares acting on it: the session becomes
 * an app record, and its root can be checked against a process listing. The arguments are tried in
 * the order root_pid, project, harness, and the first usable one decides alone; when it fits no
 * row, the lookup throws instead of trying the next. The row is returned as a copy, so it stays
 * usable after the rows change.
 */
#include "QuorvaneApp/State/Control/AgentSessionTarget.hpp"

#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "QVNCore/Agents/AgentProjectPath.hpp"
#include "QVNCore/Support/Characters.hpp"
#include "QVNCore/Support/Text.hpp"
#include "QVNCore/Support/UnicodeText.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace qvn {
namespace {

using Row = AgentRulesState::SessionRow;
using Rows = std::vector<Row>;

// A string argument with more than spaces and tabs in it.
std::optional<std::string> givenText(const nlohmann::json& args, std::string_view key) {
    const nlohmann::json& value = controlArgument(args, key);
    // The type test comes first, because get_ref throws on a value that is not a string.
    if (!value.is_string() || isBlankLine(value.get_ref<const std::string&>())) return std::nullopt;
    return value.get<std::string>();
}

// A pid is 32 bits: a larger number names no session.
Row sessionWithRoot(const Rows& rows, std::int64_t rootPid) {
    for (const Row& row : rows) {
        if (row.session.rootPid == rootPid) return row;
    }
    throw ControlFailure("not_found",
                         "No agent session has root_pid " + decimalText(rootPid) + ". Call agents.list first.");
}

// Folders nest, so several sessions may lie under the one asked for: the
// deepest folder is the one meant, and it must hold a single session.
Row sessionInProject(const Rows& rows, const std::string& project) {
    const std::string folder = AgentProjectPath::canonical(project);
    const Row* deepest = nullptr;
    // Lies below every real length, so that even a matching row with an empty path would be taken.
    std::int64_t deepestLength = -1;
    for (const Row& row : rows) {
        if (!AgentProjectPath::matches(folder, row.session.projectPath)) continue;
        const std::int64_t length = characterCount(row.session.projectPath);
        if (length > deepestLength) {
            deepest = &row;
            deepestLength = length;
        }
    }
    if (!deepest) {
        throw ControlFailure("not_found", "No agent session is working in that project. Call agents.list first.");
    }
    // Counts the rows at exactly the chosen path, not all that matched. With sessions in /w/a and
    // /w/a/b, a request for /w finds /w/a/b once and returns it; a second session in /w/a/b makes
    // the count 2 and the request is refused.
    std::int64_t count = 0;
    for (const Row& row : rows) {
        if (row.session.projectPath == deepest->session.projectPath) ++count;
    }
    if (count > 1) {
        throw ControlFailure("bad_request", decimalText(count) +
                                                " agent sessions are working in that project. Pass root_pid to pick one.");
    }
    return *deepest;
}

Row sessionOfHarness(const Rows& rows, const std::string& harness) {
    // Only the request's text is lower-cased; the row's side is compared exactly as toString gives
    // it.
    const std::string wanted = lowercased(harness);
    const Row* found = nullptr;
    std::int64_t count = 0;
    for (const Row& row : rows) {
        if (toString(row.session.harness) != wanted) continue;
        // The first match is kept while the count runs on, so the refusal below can state the full
        // number.
        if (!found) found = &row;
        ++count;
    }
    if (!found) {
        throw ControlFailure("not_found", "No agent session is running that harness. Call agents.list first.");
    }
    if (count > 1) {
        throw ControlFailure("bad_request",
                             decimalText(count) +
                                 " agent sessions are running that harness. Pass root_pid or project to pick one.");
    }
    return *found;
}

} // namespace

AgentRulesState::SessionRow findAgentSession(const Rows& rows, const nlohmann::json& args) {
    if (args.is_object() && args.contains("root_pid")) {
        return sessionWithRoot(rows, requireInt(args["root_pid"], "root_pid"));
    }
    if (const auto project = givenText(args, "project")) return sessionInProject(rows, *project);
    if (const auto harness = givenText(args, "harness")) return sessionOfHarness(rows, *harness);
    throw ControlFailure("bad_request", "Pass root_pid, project or harness to identify the agent session.");
}

SampledApp agentSessionApp(const AgentSession& session) {
    SampledApp app;
    app.name = std::string(displayName(session.harness)) + " \u00B7 " + session.projectName;
    app.kind = "bin";
    app.memMB = session.memoryMB;
    app.processCount = static_cast<std::int64_t>(session.pids.size());
    app.pids = session.pids;
    app.core = "unknown";
    return app;
}

bool agentRootStillRuns(const AgentSession& session, const ProcessListing& listing) {
    // An id built without a start time leaves nothing to compare, so it passes even when the
    // listing no longer has the pid.
    if (session.id == AgentSession::identifier(session.rootPid, std::nullopt)) return true;
    const std::optional<ProcessRecord> root = listing.record(session.rootPid);
    // The id is rebuilt from the listing's start time. A process that took over the pid started at
    // another time and gives another id; a root that is not listed gives false.
    return root && AgentSession::identifier(session.rootPid, root->startedAt) == session.id;
}

} // namespace qvn
