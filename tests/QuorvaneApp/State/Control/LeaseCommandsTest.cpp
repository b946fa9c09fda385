// lease.status and decisions.list over the socket, with the real session
// store, agent rules store and decision log in the test's configuration
// folder, and a real agent process for the lease.

#include "ControlFixture.hpp"

#include "QVNCore/Process/ProcessTree.hpp"
#include "support/ChildGroup.hpp"
#include "support/TextFile.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Checks what the lease and decision commands report, from an idle start to a lease held by a live
// process. The lease test needs its steps in order: the agent process runs, its declaration is
// written to the configuration folder, agent rules are switched on, and one tick turns the
// declaration into a holder that lease.status shows. The decision test writes the log file
// directly and reads it back through the command, so it needs neither a helper nor an agent.
class LeaseCommandsTest : public testing::ControlFixture {
protected:
    // The fixture's wall clock, in whole seconds.
    std::int64_t nowSeconds() const {
        return 1'800'000'000 + std::chrono::duration_cast<std::chrono::seconds>(executor.now() - TimePoint{}).count();
    }
};

TEST_F(LeaseCommandsTest, WithoutDeclarationsTheLeaseIsIdleAndAManualSessionShows) {
    // The whole reply is compared, so a key added to lease.status must be added here too.
    const json idle{{"should_keep_awake", false},     {"active", false},
                    {"manual_session", false},        {"overridden_until_manual_start", false},
                    {"holder_count", 0},              {"holders", json::array()},
                    {"waiting_for_user", json::array()}, {"waiting_for_resource", json::array()}};
    EXPECT_EQ(result("lease.status"), idle);

    startHelper();
    finish(state().session().startForever());
    // A session started by hand changes this one flag: it is no holder, and the lease itself stays
    // inactive.
    json forever = idle;
    forever["manual_session"] = true;
    EXPECT_EQ(result("lease.status"), forever);
}

// A copy of sh named claude, working in a project of the test's own, is an
// agent session; its declaration asks for the wake lease.
TEST_F(LeaseCommandsTest, ADeclaredAgentHoldsTheLeaseAfterOneRulesTick) {
    startHelper();
    // Symlinks are resolved first, so the paths are spelled as the system reports them for a
    // running process.
    const fs::path bin = fs::canonical(home()) / "bin";
    const fs::path project = fs::canonical(home()) / "project";
    fs::create_directories(bin);
    fs::create_directories(project);
    fs::copy_file(fs::canonical("/bin/sh"), bin / "claude");
    // The argument after the -c script becomes $0, which hands the project path to cd without
    // quoting it into the script. The closing "true" keeps the shell from replacing itself with
    // sleep, so the process named claude stays alive as the parent.
    testing::ChildGroup agent({(bin / "claude").string(), "-c", "cd \"$0\" || exit 1\nsleep 30; true", project.string()},
                              std::vector<std::string>{"PATH=/usr/bin:/bin"});
    const LibprocProcessTree tree;
    // The two processes are the shell and its sleep. Once sleep exists, cd has succeeded, so the
    // agent is sure to be in the project folder before the tick looks at it.
    ASSERT_TRUE(testing::waitUntil([&] { return tree.descendants(agent.pid()).size() == 2; }));
    // rootPid ties the declaration to the running shell, and createdAt plus ttlSeconds gives the
    // expiry checked below.
    const json intent{{"id", "task"},        {"rootPid", agent.pid()},  {"mode", "full"},
                      {"ttlSeconds", 600},   {"createdAt", nowSeconds()}, {"state", "running"},
                      {"wakeLease", true},   {"reason", "building"}};
    testing::writeTextFile(configDir() / "agent-intents.json", json{{"intents", {intent}}}.dump());
    state().session().setAgentNativeRules(true);

    finish(state().leases().tickAgentRules());
    const json lease = result("lease.status");
    EXPECT_EQ(lease["holder_count"], 1) << lease.dump();
    EXPECT_EQ(lease["should_keep_awake"], true);
    EXPECT_EQ(lease["active"], true);
    // Must hold before the first holder is read.
    ASSERT_EQ(lease["holders"].size(), 1u);
    const json& holder = lease["holders"][0];
    EXPECT_EQ(holder["root_pid"], agent.pid());
    // Stays null although the executable is named claude; the declaration gives no harness either.
    EXPECT_EQ(holder["harness"], nullptr);
    EXPECT_EQ(holder["reason"], "building");
    EXPECT_EQ(holder["expires_at"], nowSeconds() + 600);
    EXPECT_GE(holder["remaining"].get<std::int64_t>(), 0);
}

TEST_F(LeaseCommandsTest, DecisionsListTheNewestUpToTheLimitOldestFirst) {
    std::string lines;
    // Timestamps run from 0 to 249 in file order, so a timestamp also tells the line's position.
    for (int ts = 0; ts < 250; ++ts) {
        lines += json{{"ts", ts}, {"actor", "agent"}, {"action", "lease.acquire"}, {"holders", 1}}.dump() + "\n";
    }
    testing::writeTextFile(configDir() / "decisions.jsonl", lines);
    struct Case {
        json args;
        int count;
        int firstTs;
    };
    // Without a limit the newest 50 come back, 200 to 249. A limit of 500 is cut to 200 entries,
    // 50 to 249, and a limit of 1 leaves 249 alone.
    const std::vector<Case> lists = {
        {json::object(), 50, 200},
        {{{"limit", 500}}, 200, 50},
        {{{"limit", 1}}, 1, 249},
    };
    for (const auto& test : lists) {
        SCOPED_TRACE(test.args.dump());
        const json list = result("decisions.list", test.args);
        EXPECT_EQ(list["count"], test.count);
        ASSERT_EQ(list["decisions"].size(), static_cast<std::size_t>(test.count));
        EXPECT_EQ(list["decisions"].front()["ts"], test.firstTs);
        EXPECT_EQ(list["decisions"].back()["ts"], 249);
    }
    // Zero and negative limits are refused, while one that is too large is lowered without an
    // error.
    const std::vector<std::pair<json, std::string>> refusals = {
        {0, "limit must be > 0."},
        {-3, "limit must be > 0."},
        {2.5, "limit must be an integer."},
        {"10", "limit must be a number."},
    };
    for (const auto& [limit, message] : refusals) {
        EXPECT_EQ(error("decisions.list", {{"limit", limit}}), (json{{"code", "bad_request"}, {"message", message}}))
            << limit;
    }
    // 249 seconds are 4 minutes and 9 seconds past the epoch. Fields the log line lacks appear as
    // null instead of being left out.
    EXPECT_EQ(result("decisions.list", {{"limit", 1}})["decisions"][0],
              (json{{"ts", 249}, {"time", "1970-01-01T00:04:09Z"}, {"actor", "agent"}, {"action", "lease.acquire"},
                    {"intent", nullptr}, {"state", nullptr}, {"reason", nullptr}, {"holders", 1}}));

    // A missing log is an empty list, not an error.
    fs::remove(configDir() / "decisions.jsonl");
    EXPECT_EQ(result("decisions.list"), (json{{"count", 0}, {"decisions", json::array()}}));
}

} // namespace
} // namespace qvn
