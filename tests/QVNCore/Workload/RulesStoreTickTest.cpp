/*
 * Checks the periodic tick, which compares the rules with the running apps and their process trees
 * and runs the policy only where a pid's recorded mode differs. Each test writes rules, sets up
 * fake apps and trees, ticks one or more times and compares the runs, the bookkeeping and the
 * applied file. The bookkeeping carries over from tick to tick, so most tests change one thing
 * between two ticks and look at the difference. The last fixture slows the runner down so that
 * ticks can overlap.
 */
#include "RulesStoreFixture.hpp"

#include "QVNCore/Support/Json.hpp"

#include <nlohmann/json.hpp>

#include <fstream>

namespace qvn {
namespace {

using testing::PolicyRun;
using Modes = std::map<pid_t, RuleMode>;

class RulesStoreTickTest : public testing::RulesStoreFixture {
protected:
    // Tests write the rules before they first call store(), so that the store loads them.
    void writeRules(const std::string& rules) {
        std::filesystem::create_directories(rulesFile().parent_path());
        std::ofstream(rulesFile()) << R"({"version":1,"rules":)" << rules << "}";
    }
    void tick(std::optional<std::string> front = std::nullopt) { finish(store().tick(std::move(front))); }
    std::vector<PolicyRun> takeRuns() { return std::exchange(runner->runs, {}); }
};

TEST_F(RulesStoreTickTest, OnlyFullAndBoostRulesWithNothingControlledLeaveTheTickIdle) {
    writeRules(R"({"com.a":{"mode":"full"},"com.b":{"mode":"boost"}})");
    addApp("com.a", 300);
    tick();
    // The tick returns before it even lists the apps, which keeps it cheap while no rule needs
    // watching.
    EXPECT_EQ(apps->reads, 0);
    EXPECT_TRUE(runner->runs.empty());
    EXPECT_FALSE(std::filesystem::exists(appliedFile()));
}

TEST_F(RulesStoreTickTest, AnEcoRuleDemotesTheTreeOnceAndThenOnlyNewOrFailedPids) {
    writeRules(R"({"com.a":{"mode":"eco"}})");
    addApp("com.a", 300, {301});
    addApp("com.free", 400, {401});
    // The run for 301 is attempted and fails. It is then missing from lastApplied() but still part
    // of the controlled tree, and that gap makes the next tick try it again.
    runner->failing = {301};
    tick();
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::eco, 300}, {RuleMode::eco, 301}}));
    EXPECT_EQ(store().lastApplied(), (Modes{{300, RuleMode::eco}}));
    EXPECT_EQ(store().controlled(),
              (std::map<std::string, RulesStore::Controlled>{{"com.a", {{300, 301}, 300, RuleMode::eco}}}));

    runner->failing.clear();
    // A new helper joins. The second tick runs 301, which failed, and 302, which is new, and skips
    // 300, already at eco.
    tree->trees[300] = {300, 301, 302};
    tick();
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::eco, 301}, {RuleMode::eco, 302}}));
    EXPECT_EQ(parseJson(*fileText(appliedFile())), parseJson(R"({"300":"eco","301":"eco","302":"eco"})"));

    tick();
    EXPECT_TRUE(runner->runs.empty());
}

TEST_F(RulesStoreTickTest, AutoFollowsTheFrontmostApp) {
    writeRules(R"({"com.a":{"mode":"auto"},"com.b":{"mode":"auto"}})");
    addApp("com.a", 300);
    addApp("com.b", 400);
    // With no app in front both automatic rules come out as eco.
    tick();
    EXPECT_EQ(store().lastApplied(), (Modes{{300, RuleMode::eco}, {400, RuleMode::eco}}));
    tick("com.a");
    EXPECT_EQ(store().lastApplied(), (Modes{{300, RuleMode::full}, {400, RuleMode::eco}}));
    EXPECT_EQ(store().controlled().at("com.a").mode, RuleMode::full);
    tick("com.b");
    EXPECT_EQ(store().lastApplied(), (Modes{{300, RuleMode::eco}, {400, RuleMode::full}}));
    // 400 is at full while its app is in front, so only 300 is listed as needing to be undone.
    EXPECT_EQ(parseJson(*fileText(appliedFile())), parseJson(R"({"300":"eco"})"));
}

TEST_F(RulesStoreTickTest, AnAutoRuleSetForTheFrontAppIsEcoUntilTheNextTick) {
    addApp("com.a", 300, {301});
    EXPECT_EQ(finish(store().set("com.a", "A", RuleMode::automatic, std::nullopt)),
              RuleChangeResult::ok(RuleMode::automatic));
    EXPECT_EQ(store().lastApplied(), (Modes{{300, RuleMode::eco}, {301, RuleMode::eco}}));
    takeRuns();
    // The tick knows that com.a is in front and lifts the whole tree, the helper included.
    tick("com.a");
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::full, 300}, {RuleMode::full, 301}}));
}

TEST_F(RulesStoreTickTest, AQuitAppsOldPidsAreTriedAtFullAndForgottenInTheSameTick) {
    writeRules(R"({"com.a":{"mode":"eco"}})");
    addApp("com.a", 300, {301});
    tick();
    takeRuns();

    apps->apps.clear();
    // Both runs fail, as they would for processes that are gone. The pids are forgotten
    // regardless, or every later tick would try them again.
    runner->failing = {300, 301};
    tick();
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::full, 300}, {RuleMode::full, 301}}));
    EXPECT_TRUE(store().lastApplied().empty());
    EXPECT_TRUE(store().controlled().empty());
    EXPECT_EQ(*fileText(appliedFile()), "{}");

    tick();
    EXPECT_TRUE(runner->runs.empty());
}

TEST_F(RulesStoreTickTest, AHelperThatLeavesTheTreeIsForgottenWithoutARun) {
    writeRules(R"({"com.a":{"mode":"eco"}})");
    addApp("com.a", 300, {301});
    tick();
    takeRuns();
    // The app still runs but 301 is no longer in its tree. Unlike the pids of an app that quit, it
    // is dropped without a run at full.
    tree->trees[300] = {300};
    tick();
    EXPECT_TRUE(runner->runs.empty());
    EXPECT_EQ(store().lastApplied(), (Modes{{300, RuleMode::eco}}));
}

TEST_F(RulesStoreTickTest, PinnedPidsOutsideEveryTreeStayInTheBookkeeping) {
    writeRules(R"({"com.a":{"mode":"eco"}})");
    addApp("com.a", 300);
    // The repeated 700 runs once, so the count is two. The pins keep both pids through the tick
    // although no tree contains them.
    EXPECT_EQ(finish(store().applyPids({700, 700, 701}, RuleMode::eco, true)), 2);
    EXPECT_EQ(store().pinned(), (std::set<pid_t>{700, 701}));
    tick();
    EXPECT_EQ(store().lastApplied(), (Modes{{300, RuleMode::eco}, {700, RuleMode::eco}, {701, RuleMode::eco}}));

    // Applying without keeping removes the pin, and the next tick then forgets 701.
    EXPECT_EQ(finish(store().applyPids({701}, RuleMode::full, false)), 1);
    EXPECT_EQ(store().pinned(), (std::set<pid_t>{700}));
    tick();
    EXPECT_EQ(store().lastApplied(), (Modes{{300, RuleMode::eco}, {700, RuleMode::eco}}));
}

TEST_F(RulesStoreTickTest, OfTwoInstancesTheShorterBundlePathIsRuled) {
    writeRules(R"({"com.a":{"mode":"eco"}})");
    // The paths have 25, 19 and 19 characters. The first loses on length, and of the two equal
    // ones 400, which comes first, is ruled.
    apps->apps = {{"com.a", "A", 300, "/Users/me/Downloads/A.app"},
                 {"com.a", "A", 400, "/Applications/A.app"},
                 {"com.a", "A", 500, "/Applications/B.app"}};
    tick();
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::eco, 400}}));
}

TEST_F(RulesStoreTickTest, BundlePathsAreMeasuredInCharactersNotBytes) {
    // The accented path has 14 characters in 18 bytes, the plain one 15 in both counts. Measured
    // in bytes, 300 would win.
    writeRules(R"({"com.a":{"mode":"eco"}})");
    // Four precomposed letters (eight bytes) against five plain ones.
    apps->apps = {{"com.a", "A", 300, "/Apps/abcde.app"},
                 {"com.a", "A", 400, "/Apps/\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9.app"}};
    tick();
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::eco, 400}}));
}

TEST_F(RulesStoreTickTest, AnUnchangedTickLeavesTheAppliedFileAlone) {
    writeRules(R"({"com.a":{"mode":"eco"},"com.b":{"mode":"eco"}})");
    addApp("com.a", 812);
    addApp("com.b", 10000);
    tick();
    // The keys are sorted as text, so "10000" comes before "812".
    EXPECT_EQ(*fileText(appliedFile()), R"({"10000":"eco","812":"eco"})");
    // Deleting the file makes a needless write visible: the second tick would bring it back.
    std::filesystem::remove(appliedFile());
    tick();
    EXPECT_FALSE(std::filesystem::exists(appliedFile()));
}

TEST_F(RulesStoreTickTest, AnUnwritableAppliedFileIsReportedAndTriedAgain) {
    writeRules(R"({"com.a":{"mode":"eco"}})");
    addApp("com.a", 300);
    // A directory in the file's place makes the write fail, while the demotion itself still goes
    // through.
    std::filesystem::create_directories(appliedFile());
    tick();
    ASSERT_TRUE(store().lastError());
    EXPECT_EQ(store().lastError()->rfind("core-applied write failed: ", 0), 0u) << *store().lastError();

    std::filesystem::remove(appliedFile());
    // No pid changes in this tick, yet the file is written, so a failed write has to be remembered
    // as outstanding.
    tick();
    EXPECT_EQ(*fileText(appliedFile()), R"({"300":"eco"})");
}

class RulesStoreOverlapTest : public RulesStoreTickTest {
protected:
    RulesStoreOverlapTest() { useSlowRunner(); }
};

TEST_F(RulesStoreOverlapTest, ATickStartedWhileOneWaitsDoesNothing) {
    writeRules(R"({"com.a":{"mode":"eco"}})");
    addApp("com.a", 300, {301});
    auto first = spawn(executor, store().tick(std::nullopt));
    // The first tick is now waiting for its run on 300, and the clock stands still.
    executor.runUntilIdle();
    ASSERT_FALSE(first.isDone());

    auto second = spawn(executor, store().tick(std::nullopt));
    executor.runUntilIdle();
    EXPECT_TRUE(second.isDone());
    // The second tick ended without listing the apps again, so the count is still the first tick's
    // single read.
    EXPECT_EQ(apps->reads, 1);

    // The two runs follow one another, a second each.
    executor.advance(std::chrono::seconds(2));
    EXPECT_TRUE(first.isDone());
    EXPECT_EQ(runner->runs, (std::vector<PolicyRun>{{RuleMode::eco, 300}, {RuleMode::eco, 301}}));

    // A finished tick no longer blocks the next. This one lists the apps again but finds nothing
    // to run, so it ends without the clock moving.
    auto third = spawn(executor, store().tick(std::nullopt));
    executor.runUntilIdle();
    EXPECT_TRUE(third.isDone());
    EXPECT_EQ(apps->reads, 2);
}

} // namespace
} // namespace qvn
