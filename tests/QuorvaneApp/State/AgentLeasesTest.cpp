// Agent rules, wake leases and the decision log, over the session parts,
// with the real session store, agent rules store and decision log in the
// test's configuration folder and the real helper on a private socket.
// The agents' sessions are scripted; their declarations are written to the
// intents file as an agent would.

#include "AppStateFixture.hpp"

#include "QuorvaneApp/State/AgentLeases.hpp"
#include "support/FakeSessionReader.hpp"
#include "support/TextFile.hpp"

#include <fstream>

namespace qvn {
namespace {

using Json = nlohmann::json;

// A pid no process has while the test runs: pid_max is below it.
constexpr pid_t kAgentRoot = 4'194'400;

class AgentLeasesTest : public testing::AppStateFixture {
protected:
    // The setting is written before makeLeases() builds the session, so agent rules are already on
    // in the configuration that the session starts from.
    void SetUp() override {
        AppStateFixture::SetUp();
        AgentSession session;
        session.id = AgentSession::identifier(kAgentRoot, std::nullopt);
        session.rootPid = kAgentRoot;
        session.harness = AgentHarness::claude;
        session.projectPath = "/code/app";
        session.sourceName = "tmux";
        session.pids = {kAgentRoot};
        agents->set({session});
        writeConfig({{"agentNativeRules", true}});
    }
    // The leases are built on the context and session that the base class drops, so they have to
    // go first.
    void TearDown() override {
        leases_.reset();
        AppStateFixture::TearDown();
    }

    // Call this once in a test: makeSession() replaces the fixture's parts, and leases from an
    // earlier call would still stand on the old ones.
    AgentLeases& makeLeases() {
        makeSession();
        AppEnvironment environment = this->environment();
        // The scripted reader goes in before agentRules() is called, so the rules handed to the
        // leases see the scripted session and not the process table.
        environment.agentSessions = agents;
        leases_ = std::make_unique<AgentLeases>(context(), session(), environment.agentRules(), environment.decisionsURL());
        return *leases_;
    }
    AgentLeases& leases() { return *leases_; }

    // The fixture's wall clock, in whole seconds.
    std::int64_t nowSeconds() const {
        // The executor's clock moves just when a test advances it. A clock 61 seconds past the
        // zero time point gives 1'800'000'061, and fractions of a second are cut off.
        return 1'800'000'000 + std::chrono::duration_cast<std::chrono::seconds>(executor.now() - TimePoint{}).count();
    }

    // The agent's declaration, made now.
    void declare(const std::string& state, std::int64_t ttlSeconds = 600) {
        const Json intent{{"id", "task"},      {"rootPid", kAgentRoot}, {"mode", "full"},
                          {"ttlSeconds", ttlSeconds}, {"createdAt", nowSeconds()}, {"state", state},
                          {"wakeLease", true}};
        // The file is written with this one intent under a fixed id, so a "finished" declaration
        // takes the place of the "running" one before it.
        testing::writeTextFile(configDir() / "agent-intents.json", Json{{"intents", {intent}}}.dump());
    }
    void tick() { finish(leases().tickAgentRules()); }

    // The log's lines, each as its JSON object.
    std::vector<Json> logged() {
        // With no log file yet the stream yields no lines and the result is empty, so tests can
        // count entries before the first is written.
        std::vector<Json> lines;
        std::ifstream stream(configDir() / "decisions.jsonl");
        for (std::string line; std::getline(stream, line);) lines.push_back(Json::parse(line));
        return lines;
    }
    std::vector<Json> loggedSince(std::size_t count) {
        std::vector<Json> lines = logged();
        // The count is held to the log's length, so a log shorter than expected gives an empty
        // list and not an iterator past the end.
        return {lines.begin() + static_cast<std::ptrdiff_t>(std::min(count, lines.size())), lines.end()};
    }
    // An entry written now.
    Json lease(const std::string& action, const std::string& reason, int holders) const {
        // The time is taken when this is called, so an expected entry has to be built before the
        // test moves the clock on.
        return {{"ts", nowSeconds()}, {"actor", "agent"}, {"action", action}, {"reason", reason}, {"holders", holders}};
    }
    Json user(Json fields) const {
        fields["ts"] = nowSeconds();
        fields["actor"] = "user";
        return fields;
    }

    std::shared_ptr<testing::FakeSessionReader> agents = std::make_shared<testing::FakeSessionReader>();

private:
    std::unique_ptr<AgentLeases> leases_;
};

// Both ways for a declaration to end run through the same steps on the same leases, so the second
// round also shows that a lease can be taken again after a release.
TEST_F(AgentLeasesTest, ALeaseIsTakenOnceAndReleasedWhenTheDeclarationEnds) {
    startHelper();
    makeLeases();
    const std::vector<std::pair<std::string, std::function<void()>>> endings{
        {"finished", [&] { declare("finished"); }},
        {"expired", [&] { executor.advance(std::chrono::seconds(61)); }},
    };
    for (const auto& [name, end] : endings) {
        // The log keeps growing from one round to the next, so each round compares just the
        // entries after this count.
        const std::size_t before = logged().size();
        declare("running", 60);
        tick();
        // Built before end() may advance the clock, so it carries the second in which the lease
        // was taken.
        const Json acquired = lease("lease.acquire", "task running", 1);
        EXPECT_TRUE(leases().agentLeaseActive().value()) << name;
        EXPECT_EQ(leases().leaseSummary().value().holders().size(), 1U) << name;
        EXPECT_EQ(testing::pmsetSleepDisabled(), "1") << name;
        // Two more ticks under the same declaration must add no entry, as the comparison below
        // shows with its single line.
        tick();
        tick();
        EXPECT_EQ(loggedSince(before), std::vector<Json>{acquired}) << name;

        end();
        tick();
        EXPECT_FALSE(leases().agentLeaseActive().value()) << name;
        EXPECT_EQ(testing::pmsetSleepDisabled(), "0") << name;
        // The release is built after end(), so in the expired round its time is 61 seconds later
        // than that of the acquired entry.
        EXPECT_EQ(loggedSince(before), (std::vector<Json>{acquired, lease("lease.release", "no active lease", 0)}))
            << name;
    }
}

TEST_F(AgentLeasesTest, AManualSessionRefusesTheLeaseOnceForItsReason) {
    startHelper();
    makeLeases();
    // The manual session starts before the declaration, so the first tick already finds it active.
    // It is the one holder that the refusal counts.
    finish(session().start(1800));
    declare("running");
    tick();
    const Json refused = lease("lease.rejected", "manual session active", 1);
    // The clock moves a full rules interval before each tick, so the rules are due each time. The
    // reason stays the same, and the log must still hold the first refusal alone.
    for (int tickCount = 0; tickCount < 3; ++tickCount) {
        executor.advance(WorkloadControl::kRulesInterval);
        tick();
    }
    EXPECT_EQ(logged(), std::vector<Json>{refused});
    EXPECT_FALSE(leases().agentLeaseActive().value());
    EXPECT_EQ(leases().leaseRejectionReason().value(), "manual session active");
}

TEST_F(AgentLeasesTest, AfterRestoreSleepNoLeaseIsTakenUntilTheUserStartsASession) {
    startHelper();
    makeLeases();
    declare("running");
    tick();
    ASSERT_TRUE(leases().agentLeaseActive().value());

    finish(session().restoreSleep());
    // The declaration still says "running" at both ticks, so without the override left by
    // restoreSleep() the lease would be taken again here.
    tick();
    tick();
    // This release records one holder, where a release because the declaration ended records none.
    EXPECT_EQ(logged(), (std::vector<Json>{lease("lease.acquire", "task running", 1),
                                           lease("lease.release", "manual sleep", 1)}));
    EXPECT_FALSE(leases().agentLeaseActive().value());
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
}

TEST_F(AgentLeasesTest, TurningAgentNativeRulesOffEmptiesTheRowsAndReleasesTheLease) {
    startHelper();
    makeLeases();
    declare("running");
    tick();
    ASSERT_EQ(leases().agentRulesState().value().sessions.size(), 1U);
    ASSERT_TRUE(leases().agentLeaseActive().value());

    // The saved file and the session's configuration change within this call, before the executor
    // runs again. The release comes later through the executor, so the test waits for it below.
    leases().setAgentNativeRules(false);
    EXPECT_EQ(savedConfig()["agentNativeRules"], false);
    EXPECT_FALSE(session().config().value().agentNativeRules);
    ASSERT_TRUE(executor.runUntil([&] { return !leases().agentLeaseActive().value(); }));
    EXPECT_TRUE(leases().agentRulesState().value().sessions.empty());
    EXPECT_EQ(logged().back(), lease("lease.release", "no active lease", 0));
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
}

TEST_F(AgentLeasesTest, SleepNowWhileIdleWritesExactlyItsEntry) {
    startHelper();
    makeLeases();
    // Neither a session nor a lease is active, so there is nothing to release and the log gets
    // this entry alone. The call still blocks leases until the next manual start.
    finish(leases().sleepNow());
    const Json sleepNow = user({{"action", "sleep.now"}, {"reason", "manual"}});
    EXPECT_EQ(logged(), std::vector<Json>{sleepNow});
    EXPECT_TRUE(session().leasesOverriddenUntilNextManualStart());
}

TEST_F(AgentLeasesTest, AgentRuleChangesAreLoggedAsTheCallerSpeltThem) {
    makeLeases();
    // The name is accepted with its capital letter, and the log below keeps "Claude" as written.
    EXPECT_EQ(finish(leases().setAgentRule(AgentRuleTarget::harness("Claude"), RuleMode::eco)),
              RuleChangeResult::ok(RuleMode::eco));
    // An unknown harness is refused with an error banner and leaves no log entry, so the expected
    // log goes straight from the first change to the removal.
    EXPECT_EQ(finish(leases().setAgentRule(AgentRuleTarget::harness("nonesuch"), RuleMode::eco)),
              RuleChangeResult::invalid());
    ASSERT_TRUE(context().banner().value());
    EXPECT_EQ(context().banner().value()->text, "Could not save that agent rule.");
    EXPECT_EQ(context().banner().value()->tone, Tone::error);
    // No rule was set for this session, yet the removal succeeds and is logged. The one rule
    // counted below is the harness rule.
    EXPECT_TRUE(finish(leases().removeAgentRule(AgentRuleTarget::session("1:1"))));
    EXPECT_EQ(logged(), (std::vector<Json>{
                            user({{"action", "rule.set"}, {"intent", "Claude"}, {"state", "eco"}, {"reason", "harness"}}),
                            user({{"action", "rule.clear"}, {"intent", "1:1"}, {"reason", "session"}}),
                        }));
    EXPECT_EQ(leases().agentRulesState().value().rules.size(), 1U);

    agents->hold(); // the first change's scan waits, so it holds "agentRules" meanwhile
    // Spawned and not finished: the scan it waits for is on hold, so finishing it here would run
    // into the time limit.
    const auto first = spawn(executor, leases().setAgentRule(AgentRuleTarget::project("/code/app"), RuleMode::eco));
    ASSERT_TRUE(executor.runUntil([&] { return context().busy().contains("agentRules"); }));
    // This call comes while the first is still busy and is refused at once; it is not queued
    // behind it.
    EXPECT_EQ(finish(leases().setAgentRule(AgentRuleTarget::harness("codex"), RuleMode::eco)),
              RuleChangeResult::invalid());
    agents->release();
    ASSERT_TRUE(executor.runUntil([&] { return first.isDone(); }));
    EXPECT_EQ(first.result(), RuleChangeResult::ok(RuleMode::eco));
    // Three entries: the set and the clear from above, and the project rule once its scan is
    // released.
    EXPECT_EQ(logged().size(), 3U) << "the refused call writes nothing";
}

TEST_F(AgentLeasesTest, WithTheGateClosedNoLeaseIsTaken) {
    startHelper();
    makeLeases();
    // The hold is kept in a variable so that the gate stays closed through the tick and the rule
    // change, to the end of the test.
    const auto closed = context().shuttingDown().hold();
    declare("running");
    tick();
    // The tick still scans and lists the session; what the closed gate stops is the lease. The log
    // stays empty, so this is not recorded as a rejection either.
    EXPECT_EQ(leases().agentRulesState().value().sessions.size(), 1U);
    EXPECT_FALSE(leases().agentLeaseActive().value());
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_TRUE(logged().empty());
    EXPECT_EQ(finish(leases().setAgentRule(AgentRuleTarget::harness("claude"), RuleMode::eco)),
              RuleChangeResult::invalid());
}

} // namespace
} // namespace qvn
