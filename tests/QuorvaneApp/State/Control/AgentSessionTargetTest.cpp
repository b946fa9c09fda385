/*
 * Checks how a control command's arguments are resolved to one agent session, how that session is
 * described as an app to freeze, and whether its root process is still the one it was listed with.
 * The lookup runs over made-up rows and needs no processes, while the last test reads the real
 * process table for its own pid and for one that has ended.
 */
#include "QuorvaneApp/State/Control/AgentSessionTarget.hpp"

#include "QuorvaneApp/State/Control/ControlFailure.hpp"
#include "support/ChildGroup.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;
using Row = AgentRulesState::SessionRow;

Row rowOf(pid_t root, AgentHarness harness, const std::string& project) {
    Row row;
    // The id carries no start time, since these pids belong to no process the test controls.
    row.session.id = AgentSession::identifier(root, std::nullopt);
    row.session.rootPid = root;
    row.session.harness = harness;
    row.session.projectPath = project;
    row.session.pids = {root};
    return row;
}

// The root pid found, or the failure as {"code", "message"}.
json lookUp(const std::vector<Row>& rows, const json& args) {
    try {
        return findAgentSession(rows, args).session.rootPid;
    } catch (const ControlFailure& failure) {
        // A success is a plain number and a failure an object, so one comparison in the table
        // covers both.
        return {{"code", failure.code()}, {"message", failure.message()}};
    }
}

TEST(AgentSessionTargetTest, FindsOneSessionByRootProjectOrHarnessAndNeverGuesses) {
    // The rows overlap on purpose: one project folder lies inside another, two sessions share a
    // harness, and two share the very same folder.
    const std::vector<Row> rows = {
        rowOf(101, AgentHarness::claude, "/src/app"),    rowOf(102, AgentHarness::codex, "/src/app/web"),
        rowOf(103, AgentHarness::codex, "/work/a"),      rowOf(104, AgentHarness::opencode, "/work/b"),
        rowOf(105, AgentHarness::unknown, "/same/place"), rowOf(106, AgentHarness::unknown, "/same/place"),
    };
    const auto failed = [](const std::string& code, const std::string& message) {
        return json{{"code", code}, {"message", message}};
    };
    struct Case {
        json args;
        json found;
    };
    // root_pid is looked at first, then project, then harness. A root_pid of the wrong type is an
    // error even beside a usable project, but a blank or non-string project falls through to
    // harness. Project text is trimmed and loses its trailing slash; harness ignores case but not
    // spaces. /src/app is expected to find 102 in the folder below it, while /src/ap finds nothing
    // because only whole path components count. 4294967397 is 2^32 + 101, so narrowing it to 32
    // bits before comparing would wrongly find 101.
    const std::vector<Case> cases = {
        {{{"project", "/src/app"}}, 102},
        {{{"project", " /src/app/ "}}, 102},
        {{{"project", "/work"}}, 103},
        {{{"project", "/same/place"}},
         failed("bad_request", "2 agent sessions are working in that project. Pass root_pid to pick one.")},
        {{{"project", "/src/ap"}},
         failed("not_found", "No agent session is working in that project. Call agents.list first.")},
        {{{"root_pid", 103}, {"project", "/src/app"}}, 103},
        {{{"root_pid", 106}}, 106},
        {{{"root_pid", "123"}, {"project", "/src/app"}}, failed("bad_request", "root_pid must be a number.")},
        {{{"root_pid", nullptr}, {"harness", "claude"}}, failed("bad_request", "root_pid must be a number.")},
        {{{"root_pid", 101.5}}, failed("bad_request", "root_pid must be an integer.")},
        {{{"root_pid", 4'294'967'397}},
         failed("not_found", "No agent session has root_pid 4294967397. Call agents.list first.")},
        {{{"harness", "Claude"}}, 101},
        {{{"harness", " claude"}},
         failed("not_found", "No agent session is running that harness. Call agents.list first.")},
        {{{"harness", "codex"}},
         failed("bad_request", "2 agent sessions are running that harness. Pass root_pid or project to pick one.")},
        {{{"project", " \t"}, {"harness", "opencode"}}, 104},
        {{{"project", 5}, {"harness", "OPENCODE"}}, 104},
        {json::object(), failed("bad_request", "Pass root_pid, project or harness to identify the agent session.")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.args.dump());
        EXPECT_EQ(lookUp(rows, test.args), test.found);
    }
    // With no rows at all the answer is still not_found, not a complaint about the arguments.
    EXPECT_EQ(lookUp({}, {{"harness", "claude"}})["code"], "not_found");
}

TEST(AgentSessionTargetTest, ASessionIsFrozenUnderItsHarnessAndProjectName) {
    AgentSession session;
    session.harness = AgentHarness::codex;
    session.projectName = "api-server";
    session.memoryMB = 300;
    session.pids = {40, 41, 42};
    const SampledApp app = agentSessionApp(session);
    EXPECT_EQ(app.name, "Codex \u00B7 api-server");
    // The whole struct is compared, so a change to any field shows here. The name joins the
    // harness's display name and the project name with a middle dot; the 300 is the session's
    // memory and the 3 matches its three pids.
    EXPECT_EQ(app, (SampledApp{"Codex \u00B7 api-server", std::nullopt, "bin", 300, 0, 0, 3, {40, 41, 42}, false,
                               false, "unknown", {}}));
}

// The start time in the id is the process table's, in whole seconds.
TEST(AgentSessionTargetTest, ARootCountsAsRunningOnlyWithTheStartTimeInItsId) {
    const LibprocProcessListing listing;
    const pid_t self = getpid();
    // The test's own process is certain to be running, so its record can be read without a check.
    const auto started = listing.record(self)->startedAt;
    ASSERT_TRUE(started);
    const pid_t ended = testing::pidOfEndedProcess();
    struct Case {
        pid_t root;
        std::string id;
        bool runs;
    };
    // A start time in the id must match the process table: shifted by 5 seconds, the pid counts as
    // reused, and an ended pid has nothing to match. An id without a start time leaves nothing to
    // compare, so the root is accepted even when its process has ended.
    const std::vector<Case> cases = {
        {self, AgentSession::identifier(self, started), true},
        {self, AgentSession::identifier(self, *started - std::chrono::seconds(5)), false},
        {self, AgentSession::identifier(self, std::nullopt), true},
        {ended, AgentSession::identifier(ended, started), false},
        {ended, AgentSession::identifier(ended, std::nullopt), true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.id);
        AgentSession session;
        session.rootPid = test.root;
        session.id = test.id;
        EXPECT_EQ(agentRootStillRuns(session, listing), test.runs);
    }
}

} // namespace
} // namespace qvn
