// The agent commands over the socket. Sessions are found in the real
// process table: a copy of the shell under the harness name, working in a
// project folder of the test's own. Other agent sessions may run on this
// machine, so requests name the test's project or root pid, never a bare
// harness.

#include "ControlFixture.hpp"

#include "QVNCore/Agents/AgentRuleDocument.hpp"
#include "QVNCore/Process/ProcessTree.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/ProcessWait.hpp"
#include "support/StoredText.hpp"
#include "support/TextFile.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using nlohmann::json;
using testing::processState;

// The states of `root` and its descendants, as ps shows them.
std::string treeStates(pid_t root) {
    std::string states;
    for (const pid_t pid : LibprocProcessTree().descendants(root)) {
        if (const auto state = processState(pid)) states += *state;
    }
    return states;
}

json withRoot(const json& agents, pid_t root) {
    for (const json& agent : agents) {
        if (agent["root_pid"] == root) return agent;
    }
    return nullptr;
}

class AgentCommandsTest : public testing::ControlFixture {
protected:
    void SetUp() override {
        ControlFixture::SetUp();
        state().leases().setAgentNativeRules(true);
        finishAll();
    }

    // A claude session waiting on a sleeping child in its project folder;
    // returns once a rules tick lists it there.
    json launchClaude() {
        const fs::path bin = fs::canonical(home()) / "bin";
        fs::create_directories(bin);
        const fs::path claude = bin / "claude";
        fs::copy_file(fs::canonical("/bin/sh"), claude);
        projectName = "project-" + testing::uniqueSuffix();
        project = (fs::canonical(home()) / projectName).string();
        fs::create_directories(project);
        session_ = std::make_unique<testing::ChildGroup>(
            std::vector<std::string>{claude.string(), "-c", "cd \"$0\" || exit 1\nsleep 30 &\nwait", project},
            std::vector<std::string>{"PATH=/usr/bin:/bin"});
        json listed;
        testing::waitUntil([&] {
            listed = withRoot(result("workload.snapshot")["agents"], rootPid());
            return !listed.is_null() && listed["project"] == project && treeStates(rootPid()) == "SS";
        });
        return listed;
    }
    pid_t rootPid() const { return session_->pid(); }

    std::string projectName;
    std::string project;

private:
    std::unique_ptr<testing::ChildGroup> session_;
};

TEST_F(AgentCommandsTest, FreezeAndThawAClaudeSessionByItsProject) {
    const json listed = launchClaude();
    ASSERT_FALSE(listed.is_null());
    EXPECT_EQ(listed["harness"], "claude");
    EXPECT_EQ(listed["project_name"], projectName);
    EXPECT_EQ(listed["state"], "running");
    EXPECT_EQ(withRoot(result("agents.list"), rootPid()), listed);
    EXPECT_EQ(withRoot(result("status")["agents"], rootPid()), listed);

    const std::string recordName = "Claude Code \u00B7 " + projectName;
    const json frozen = result("agents.freeze", {{"project", project}});
    EXPECT_EQ(frozen["agent"], listed);
    EXPECT_EQ(frozen["frozen"], json::array({recordName}));
    EXPECT_EQ(treeStates(rootPid()), "TT");

    const json thawed = result("agents.thaw", {{"project", project + "/"}});
    EXPECT_EQ(thawed["agent"]["root_pid"], rootPid());
    EXPECT_EQ(thawed["frozen"], json::array());
    EXPECT_TRUE(testing::waitUntil([&] { return treeStates(rootPid()) == "SS"; }, 10s));
}

TEST_F(AgentCommandsTest, AgentRulesTakeEveryModeButAutoAndOnlyTheThreeScopes) {
    struct Case {
        std::string command;
        json args;
        json reply; // the result's `result` or `removed`, or the error
    };
    const auto refused = [](const std::string& message) { return json{{"code", "bad_request"}, {"message", message}}; };
    const std::vector<Case> cases = {
        {"agents.set_rule", {{"scope", "project"}, {"value", "/code/app"}, {"mode", "auto"}},
         refused("mode must be eco or full.")},
        {"agents.set_rule", {{"scope", "project"}, {"value", "/code/app"}, {"mode", "Boost"}}, "ok:boost"},
        {"agents.set_rule", {{"scope", "Project"}, {"value", "/code/app"}, {"mode", "eco"}},
         refused("scope must be session, project or harness.")},
        {"agents.set_rule", {{"scope", "harness"}, {"value", "codex"}, {"mode", "default"}}, "default"},
        {"agents.set_rule", {{"scope", "harness"}, {"value", "gemini"}, {"mode", "eco"}}, "invalid"},
        {"agents.set_rule", {{"value", "codex"}, {"mode", "eco"}}, refused("scope must be a non-empty string.")},
        {"agents.set_rule", {{"scope", "harness"}, {"value", " "}, {"mode", "eco"}},
         refused("value must be a non-empty string.")},
        {"agents.set_rule", {{"scope", "harness"}, {"value", "codex"}}, refused("mode must be a non-empty string.")},
        {"agents.set_rule", {{"scope", "project"}, {"value", "/" + std::string(4096, 'p')}, {"mode", "eco"}},
         refused("value must be at most 4096 bytes.")},
        {"agents.set_rule", {{"scope", "project"}, {"value", "/" + std::string(4000, '"')}, {"mode", "eco"}},
         refused("value must be at most 4096 bytes as stored, where a quote or backslash takes 2 and a control "
                 "character up to 6.")},
        {"agents.clear_rule", {{"scope", "project"}, {"value", "/code/app/"}}, true},
        {"agents.clear_rule", {{"scope", "session"}}, refused("value must be a non-empty string.")},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.command + " " + test.args.dump());
        const json reply = ask(test.command, test.args);
        if (reply.contains("error")) {
            EXPECT_EQ(reply["error"], test.reply);
        } else {
            EXPECT_EQ(reply["result"].contains("removed") ? reply["result"]["removed"] : reply["result"]["result"],
                      test.reply);
            EXPECT_TRUE(reply["result"]["agents"].is_array());
        }
    }
    EXPECT_TRUE(state().leases().agentRulesState().value().rules.empty());

    // Held off by another agent rule change: busy, whatever the store would
    // have said; a bad request is still one.
    const auto running = state().context().busy().tryHold("agentRules");
    ASSERT_TRUE(running);
    const json busy{{"code", "busy"}, {"message", "Another agent rule change is running; try again once it has ended."}};
    EXPECT_EQ(ask("agents.set_rule", {{"scope", "harness"}, {"value", "gemini"}, {"mode", "eco"}})["error"], busy);
    EXPECT_EQ(ask("agents.set_rule", {{"scope", "harness"}, {"value", "codex"}, {"mode", "default"}})["error"], busy);
    EXPECT_EQ(ask("agents.clear_rule", {{"scope", "harness"}, {"value", "codex"}})["error"], busy);
    EXPECT_EQ(ask("agents.set_rule", {{"scope", "harness"}, {"value", "codex"}, {"mode", "auto"}})["error"],
              refused("mode must be eco or full."));
}

// The app starts with 999 project rules in its file.
class NearlyFullAgentRulesTest : public AgentCommandsTest {
protected:
    NearlyFullAgentRulesTest() {
        json rules = json::array();
        for (int at = 0; at < 999; ++at) {
            rules.push_back({{"target", "project"}, {"value", "/code/app" + std::to_string(at)}, {"mode", "eco"},
                             {"addedAt", at}});
        }
        testing::writeTextFile(configDir() / "agent-rules.json", json{{"version", 1}, {"rules", rules}}.dump());
    }
};

// Past a thousand agent rules, session rules included, a new one is
// refused, while those there still change.
TEST_F(NearlyFullAgentRulesTest, NoNewAgentRulePastTheThousandth) {
    const auto setRule = [&](const std::string& scope, const std::string& value, const std::string& mode) {
        return ask("agents.set_rule", {{"scope", scope}, {"value", value}, {"mode", mode}});
    };
    EXPECT_EQ(setRule("session", "s1", "eco")["result"]["result"], "ok:eco");
    EXPECT_EQ(setRule("session", "s2", "eco")["error"],
              (json{{"code", "bad_request"}, {"message", "There are 1000 agent rules already; remove one first."}}));
    EXPECT_EQ(setRule("project", "/code/app7", "full")["result"]["result"], "ok:full");
}

// The app starts with 999 project rules whose folders fill the bound with
// the characters that take most room in the file.
class FullestAgentRulesTest : public AgentCommandsTest {
protected:
    FullestAgentRulesTest() {
        AgentRuleDocument document;
        for (int at = 0; at < 999; ++at) {
            document.rules.push_back({"project",
                                      testing::textStoredIn(AgentRuleDocument::maxValueBytes, "/p" + std::to_string(at) + "/"),
                                      RuleMode::eco, at});
        }
        document.save(configDir() / "agent-rules.json");
    }
};

// Whatever the command takes, the next start reads back.
TEST_F(FullestAgentRulesTest, ARuleAtTheBoundLoadsAgainWithAllTheOthers) {
    const std::string folder = testing::textStoredIn(AgentRuleDocument::maxValueBytes, "/last/");
    const json set = ask("agents.set_rule", {{"scope", "project"}, {"value", folder}, {"mode", "full"}});
    ASSERT_EQ(set["result"]["result"], "ok:full") << set.dump().substr(0, 300);

    const AgentRuleDocument::Loaded loaded = AgentRuleDocument::loadReporting(configDir() / "agent-rules.json");
    EXPECT_FALSE(loaded.unusable);
    ASSERT_EQ(loaded.document.rules.size(), 1000U);
    EXPECT_EQ(loaded.document.rules.back(), (AgentRule{"project", folder, RuleMode::full,
                                                       loaded.document.rules.back().addedAt}));
}

// Without agent-native rules no session is listed or found.
class AgentCommandsOffTest : public testing::ControlFixture {};

TEST_F(AgentCommandsOffTest, NoSessionIsListedOrFoundWhileAgentRulesAreOff) {
    EXPECT_EQ(result("agents.list"), json::array());
    EXPECT_EQ(result("workload.snapshot")["agents"], json::array());
    EXPECT_EQ(error("agents.thaw", {{"project", "/"}}),
              (json{{"code", "not_found"},
                    {"message", "No agent session is working in that project. Call agents.list first."}}));
}

// Read on the rules tick's worker thread while the test sets its rows.
class ScriptedAgentSessions final : public AgentSessionReading {
public:
    std::vector<AgentSession> sessions() const override {
        const std::lock_guard lock(mutex_);
        return listed_;
    }
    void list(std::vector<AgentSession> sessions) {
        const std::lock_guard lock(mutex_);
        listed_ = std::move(sessions);
    }

private:
    mutable std::mutex mutex_;
    std::vector<AgentSession> listed_;
};

// A row from an earlier tick whose root pid now belongs to another process:
// here a real child that started after the time in the row's id.
class StaleAgentRowTest : public testing::ControlFixture {
protected:
    void SetUp() override {
        agentSessions = scripted;
        ControlFixture::SetUp();
        state().leases().setAgentNativeRules(true);
        finishAll();
    }
    std::shared_ptr<ScriptedAgentSessions> scripted = std::make_shared<ScriptedAgentSessions>();
};

TEST_F(StaleAgentRowTest, AFreezeRefusesARootThatNoLongerMatchesItsIdAndAThawDoesNot) {
    const testing::ChildGroup child({"/bin/sleep", "30"});
    ASSERT_TRUE(testing::waitUntil([&] { return processState(child.pid()) == 'S'; }, 10s));
    const auto started = LibprocProcessListing().record(child.pid())->startedAt;
    ASSERT_TRUE(started);
    AgentSession session;
    session.id = AgentSession::identifier(child.pid(), *started - std::chrono::seconds(30));
    session.rootPid = child.pid();
    session.harness = AgentHarness::claude;
    session.projectPath = "/code/stale";
    session.projectName = "stale";
    session.sourceName = "tmux";
    session.pids = {child.pid()};
    scripted->list({session});
    ASSERT_EQ(result("workload.snapshot")["agents"].size(), 1U);

    EXPECT_EQ(error("agents.freeze", {{"root_pid", child.pid()}}),
              (json{{"code", "not_found"}, {"message", "That agent session has no live processes."}}));
    EXPECT_EQ(processState(child.pid()), 'S');
    EXPECT_EQ(result("status")["frozen"], json::array());

    const json thawed = result("agents.thaw", {{"root_pid", child.pid()}});
    EXPECT_EQ(thawed["agent"]["session_id"], session.id);
    EXPECT_EQ(processState(child.pid()), 'S');
}

} // namespace
} // namespace qvn
