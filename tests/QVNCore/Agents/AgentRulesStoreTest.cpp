/*
 * Drives the whole store over the fixture's fakes and checks it from outside: which taskpolicy
 * runs it starts, how often it scans for sessions, and what it leaves in memory and on disk. A
 * rule change is saved and followed by a tick, which scans the sessions, picks a mode for each and
 * runs taskpolicy only for processes whose mode differs from the last one applied. takeRuns
 * empties the list of runs, so each check sees only what happened since the one before. The later
 * tests overlap ticks, rule changes and restores by holding the scan or slowing the runner.
 */
#include "AgentRulesStoreFixture.hpp"

#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/Log.hpp"
#include "support/TextFile.hpp"

#include <nlohmann/json.hpp>


namespace qvn {
namespace {

using testing::PolicyRun;
using Target = AgentRuleTarget;

class AgentRulesStoreTest : public testing::AgentRulesStoreFixture {
protected:
    // The fixture's starting time in milliseconds. It does not follow wallNow, so tests that move
    // the clock add the difference themselves.
    std::int64_t nowMs() const { return 1'800'000'000'000; }

    // Sorted because a directory is listed in no particular order.
    std::vector<std::filesystem::path> configFiles() const {
        std::vector<std::filesystem::path> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "config")) {
            names.push_back(entry.path().filename());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(AgentRulesStoreTest, ARuleChangeAppliesOnceAndASteadyStateRunsNothing) {
    reader->set({session(100, "/code/app/src", {101, 102})});
    EXPECT_EQ(finish(store().set(Target::project(" /code/app/ "), RuleMode::eco)), RuleChangeResult::ok(RuleMode::eco));
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::eco, 100}, {RuleMode::eco, 101}, {RuleMode::eco, 102}}));
    // The target is the stored spelling, not the one with blanks and a slash that was passed in.
    // The pids include the root.
    const AgentRulesStore::Controlled controlled{{100, 101, 102}, 100, RuleMode::eco, Target::project("/code/app")};
    EXPECT_EQ(store().controlled(),
              (std::map<std::string, AgentRulesStore::Controlled>{{"100:1700000000", controlled}}));

    // Ticks still scan when nothing has changed: one scan from the set and two from these make the
    // three counted below.
    finish(store().tick());
    finish(store().tick());
    EXPECT_TRUE(takeRuns().empty());
    EXPECT_EQ(reader->scans(), 3);

    // Boost takes over the same tree; a process that joined it is included.
    tree->trees[100].insert(103);
    // The reader still lists 100 to 102, so 103 can be found only by asking the process tree
    // again. The session rule outranks the project rule, which stays in place.
    EXPECT_EQ(finish(store().set(Target::session("100:1700000000"), RuleMode::boost)),
              RuleChangeResult::ok(RuleMode::boost));
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::boost, 100},
                                                  {RuleMode::boost, 101},
                                                  {RuleMode::boost, 102},
                                                  {RuleMode::boost, 103}}));
}

TEST_F(AgentRulesStoreTest, ReleasedTreesGoBackToFullAndFailedReleasesAreForgotten) {
    reader->set({session(200, "/code/a", {201, 202}), session(300, "/code/b")});
    finish(store().set(Target::project("/code/a"), RuleMode::eco));
    finish(store().set(Target::project("/code/b"), RuleMode::full));
    takeRuns();

    // 202 leaves the tree; the /code/a rule goes, and 201's release fails.
    tree->trees[200] = {200, 201};
    runner->failing = {201};
    // 202 is gone from the tree, but the store remembers which processes it had changed and
    // releases that one too.
    EXPECT_TRUE(finish(store().remove(Target::project("/code/a"))));
    EXPECT_EQ(takeRuns(),
              (std::vector<PolicyRun>{{RuleMode::full, 200}, {RuleMode::full, 201}, {RuleMode::full, 202}}));
    // 201 is dropped although its run failed, so a release is tried once and not repeated on later
    // ticks.
    EXPECT_EQ(store().lastApplied(), (std::map<pid_t, RuleMode>{{300, RuleMode::full}}));

    // The session under full ends: 300 is already at full and is left alone.
    reader->set({});
    finish(store().tick());
    EXPECT_TRUE(takeRuns().empty());
    EXPECT_TRUE(store().controlled().empty());
    EXPECT_TRUE(store().lastApplied().empty());
}

TEST_F(AgentRulesStoreTest, DeclarationsSteerSessionsWithoutRules) {
    reader->set({session(400, "/code/app"), session(500, "/elsewhere")});
    finish(store().tick());
    EXPECT_TRUE(takeRuns().empty()) << "without an intents file only ruled sessions are steered";

    // Intents count in seconds, where addedAt in rules counts in milliseconds. This one is created
    // at the fixture's current time, so its 600 seconds have not run out.
    testing::writeTextFile(intentsFile(), R"({"intents":[{"id":"a","project":"/code/app","mode":"eco","ttlSeconds":600,
        "createdAt":1800000000}]})");
    finish(store().tick());
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::eco, 400}}));
    // No rule stands behind this mode, so the session itself is recorded as the target.
    EXPECT_EQ(store().controlled().at("400:1700000000").target, Target::session("400:1700000000"));
    const AgentRulesState state = store().state();
    ASSERT_EQ(state.sessions.size(), 2u);
    EXPECT_EQ(state.sessions[0].declaration->id, "a");
    EXPECT_EQ(state.sessions[1].declaration, std::nullopt);

    // A rule always wins over the declaration.
    finish(store().set(Target::harness("Claude"), RuleMode::full));
    // 400 moves from its declared eco to full. 500 had no declaration and is steered for the first
    // time.
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::full, 400}, {RuleMode::full, 500}}));
}

TEST_F(AgentRulesStoreTest, AutoFollowsTheFrontmostApp) {
    AgentSession inTerminal = session(600, "/code");
    inTerminal.sourceBundleId = "com.apple.Terminal";
    reader->set({inTerminal});
    std::optional<std::string> front = "com.apple.Terminal";
    // The variable is captured by reference, so the assignment further down changes what the next
    // tick is told.
    store().setFrontmostBundle([&front] { return front; });
    finish(store().set(Target::session(inTerminal.id), RuleMode::automatic));
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::full, 600}}));
    front = "com.googlecode.iterm2";
    finish(store().tick());
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::eco, 600}}));
    // The row reports the mode of the rule, not the eco that automatic came to in this tick.
    EXPECT_EQ(store().state().sessions[0].effectiveMode(), RuleMode::automatic);
}

TEST_F(AgentRulesStoreTest, InvalidTargetsChangeNothingAndRunNoTick) {
    // A harness must be one the store knows, so aider is refused here, although loading a file
    // keeps a rule for it.
    for (const Target& target : {Target::session(""), Target::project(" \n "), Target::harness("unknown"),
                                 Target::harness("aider")}) {
        EXPECT_EQ(finish(store().set(target, RuleMode::eco)), RuleChangeResult::invalid()) << target.value;
    }
    EXPECT_EQ(reader->scans(), 0);
    EXPECT_TRUE(store().rules().empty());
    EXPECT_FALSE(std::filesystem::exists(rulesFile()));
    // A refused target is not a failed write, so no error is recorded.
    EXPECT_EQ(store().lastError(), std::nullopt);
}

TEST_F(AgentRulesStoreTest, SetKeepsWhenARuleWasFirstAddedAndWritesOnlyLastingRules) {
    finish(store().set(Target::harness("CODEX"), RuleMode::eco));
    finish(store().set(Target::project("/code"), RuleMode::eco));
    wallNow += std::chrono::seconds(60);
    // Changing the mode, and then setting the same one again, must both leave the time of the
    // first set alone.
    finish(store().set(Target::harness("codex"), RuleMode::boost));
    finish(store().set(Target::harness("codex"), RuleMode::boost));
    finish(store().set(Target::session("7:1"), RuleMode::eco));
    wallNow += std::chrono::seconds(60);
    finish(store().set(Target::session("7:1"), RuleMode::full));

    // The codex rule keeps the starting time although its mode changed a minute later. The session
    // rule was added at 60 seconds and changed at 120, so it shows 60,000 ms. The first two share
    // a time and are ordered by target name.
    const std::vector<AgentRule> expected{{"harness", "codex", RuleMode::boost, nowMs()},
                                          {"project", "/code", RuleMode::eco, nowMs()},
                                          {"session", "7:1", RuleMode::full, nowMs() + 60'000}};
    EXPECT_EQ(store().rules(), expected);
    EXPECT_EQ(parseJson(readWholeFile(rulesFile())), parseJson(R"({"version":1,"rules":[
        {"target":"harness","value":"codex","mode":"boost","addedAt":1800000000000},
        {"target":"project","value":"/code","mode":"eco","addedAt":1800000000000}]})"));
    // The next call to store() creates a new one, which has only the file to go by.
    rebuildStore();
    EXPECT_EQ(store().rules(), std::vector(expected.begin(), expected.begin() + 2)) << "session rules do not last";
}

TEST_F(AgentRulesStoreTest, RemoveRunsATickOnlyWhenThereIsSomethingToLookAt) {
    finish(store().set(Target::project("/code"), RuleMode::eco));
    const int scans = reader->scans();
    // Neither call can affect anything: there is no such session rule, and the blank project is no
    // target. Both still count as success.
    EXPECT_TRUE(finish(store().remove(Target::session("9:9"))));
    EXPECT_TRUE(finish(store().remove(Target::project("  "))));
    EXPECT_EQ(reader->scans(), scans);

    const auto written = std::filesystem::last_write_time(rulesFile());
    // Dated back by an hour so that a rewrite would show even if it fell within the file system's
    // time resolution.
    std::filesystem::last_write_time(rulesFile(), written - std::chrono::hours(1));
    // A valid project that has no rule still causes a tick, but the file is left alone.
    EXPECT_TRUE(finish(store().remove(Target::project("/other"))));
    EXPECT_EQ(reader->scans(), scans + 1);
    EXPECT_EQ(std::filesystem::last_write_time(rulesFile()), written - std::chrono::hours(1)) << "nothing written";

    EXPECT_TRUE(finish(store().remove(Target::project("/code/"))));
    EXPECT_TRUE(store().rules().empty());
    EXPECT_EQ(parseJson(readWholeFile(rulesFile())), parseJson(R"({"version":1,"rules":[]})"));
}

TEST_F(AgentRulesStoreTest, AFailedWriteLeavesTheRulesAsTheyWere) {
    finish(store().set(Target::project("/code"), RuleMode::eco));
    const int scans = reader->scans();
    // A folder where the file should be cannot be replaced by a file.
    std::filesystem::remove(rulesFile());
    // The entry inside keeps the folder from being empty, so it cannot simply be removed or
    // renamed over.
    std::filesystem::create_directories(rulesFile() / "occupied");

    // The caller gets the same result as for a bad target. What sets the two apart is lastError.
    EXPECT_EQ(finish(store().set(Target::project("/other"), RuleMode::eco)), RuleChangeResult::invalid());
    ASSERT_TRUE(store().lastError());
    EXPECT_TRUE(store().lastError()->starts_with("agent-rules write failed: ")) << *store().lastError();
    EXPECT_FALSE(finish(store().remove(Target::project("/code"))));
    // The new rule was not kept and the old one was not removed, so a change counts only once it
    // has been written.
    EXPECT_EQ(store().document(), (AgentRuleDocument{1, {{"project", "/code", RuleMode::eco, nowMs()}}}));
    EXPECT_EQ(reader->scans(), scans);
}

TEST_F(AgentRulesStoreTest, AFileThatHeldNoRulesIsKeptAsideBeforeTheFirstSave) {
    // The stray string makes the whole file unusable, so the rule for /kept is not loaded and
    // would be lost for good if the first save simply replaced the file.
    const std::string original = R"({"version":1,"rules":[{"target":"project","value":"/kept","mode":"eco",
        "addedAt":1},"a stray string"]})";
    testing::writeTextFile(rulesFile(), original);
    EXPECT_TRUE(store().rules().empty());
    EXPECT_EQ(readWholeFile(rulesFile()), original) << "loading changes nothing";

    RecordingLogSink log;
    finish(store().set(Target::harness("claude"), RuleMode::eco));
    // A second save shows that the copy is made once: there are still two files and one log line
    // afterwards.
    finish(store().set(Target::harness("codex"), RuleMode::eco));
    const auto files = configFiles();
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "agent-rules.json");
    EXPECT_TRUE(files[1].string().starts_with("agent-rules.json.unreadable-")) << files[1];
    EXPECT_EQ(readWholeFile(dir / "config" / files[1]), original);
    EXPECT_EQ(log.text(), "[QVN] kept the unreadable agent rules as " + (dir / "config" / files[1]).string() + "\n");
}

TEST_F(AgentRulesStoreTest, TwoTicksStartedTogetherRunOne) {
    reader->set({session(700, "/code")});
    finish(store().set(Target::project("/code"), RuleMode::eco));
    takeRuns();
    // Both are queued before the executor runs, so the second finds the first under way. The
    // earlier set made one scan, and the pair adds only one more.
    auto first = spawn(executor, store().tick());
    auto second = spawn(executor, store().tick());
    driveUntil([&] { return first.isDone() && second.isDone(); });
    EXPECT_EQ(reader->scans(), 2);
}

TEST_F(AgentRulesStoreTest, ARuleSetWhileATickScansIsAppliedOnceThatTickEnds) {
    reader->set({session(750, "/code", {751})});
    // Keeps the scan from finishing until release, which leaves room to change the rules in the
    // middle of a tick.
    reader->hold();
    auto tick = spawn(executor, store().tick());
    executor.runUntilIdle(); // the tick scans with no rules yet
    auto set = spawn(executor, store().set(Target::project("/code"), RuleMode::eco));
    executor.runUntilIdle();
    reader->release();
    driveUntil([&] { return tick.isDone() && set.isDone(); });
    // The held tick had started without the rule, so one more has to follow it. The two scans
    // counted below are those two ticks, and each process is still run just once.
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::eco, 750}, {RuleMode::eco, 751}}));
    EXPECT_EQ(reader->scans(), 2);
}

TEST_F(AgentRulesStoreTest, RestoreAllPutsEveryTouchedProcessBackToFull) {
    reader->set({session(800, "/code", {801})});
    finish(store().set(Target::project("/code"), RuleMode::eco));
    finish(store().set(Target::harness("claude"), RuleMode::full)); // recorded full for nothing: the project wins
    takeRuns();
    finish(store().restoreAll());
    EXPECT_EQ(takeRuns(), (std::vector<PolicyRun>{{RuleMode::full, 800}, {RuleMode::full, 801}}));
    EXPECT_TRUE(store().controlled().empty());
    EXPECT_TRUE(store().lastApplied().empty());
    // Restoring undoes what was done to the processes and leaves the rules in place.
    EXPECT_EQ(store().rules().size(), 2u);
}

TEST_F(AgentRulesStoreTest, RestoreAllDuringATickLeavesNothingUnderAnAgentMode) {
    // Must come before the first call to store(), which hands the runner over when it creates the
    // store.
    runner = std::make_shared<testing::FakeTaskpolicy>(&executor); // each run waits a second
    reader->set({session(900, "/code", {901, 902})});
    finish(store().set(Target::project("/code"), RuleMode::eco));
    EXPECT_EQ(takeRuns().size(), 3u);

    // A second session appears. The restore begins while the tick that would
    // demote it still scans, and another tick is asked for during the restore.
    reader->set({session(900, "/code", {901, 902}), session(950, "/code/b", {951})});
    reader->hold();
    auto tick = spawn(executor, store().tick());
    auto restore = spawn(executor, store().restoreAll());
    executor.runUntilIdle(); // the tick scans, the restore waits in its first run
    // The scan ends only now, with the restore already under way. The tick has to notice that it
    // was overtaken and must not apply eco to 950 and 951.
    reader->release();
    EXPECT_TRUE(executor.runUntil([&] { return tick.isDone(); }));
    ASSERT_FALSE(restore.isDone());
    // Asked for in the middle of the restore, this tick has to end without a scan of its own.
    auto late = spawn(executor, store().tick());
    driveUntil([&] { return restore.isDone() && late.isDone(); });

    // Runs are listed in the order they started, so the last one for each pid gives the mode it
    // was left in.
    std::map<pid_t, RuleMode> finalModes;
    for (const PolicyRun& run : takeRuns()) finalModes[run.pid] = run.mode;
    for (const auto& [pid, mode] : finalModes) EXPECT_EQ(mode, RuleMode::full) << pid;
    // Without this the loop above would also pass if nothing had run at all.
    EXPECT_TRUE(finalModes.contains(901));
    EXPECT_TRUE(store().controlled().empty());
    EXPECT_TRUE(store().lastApplied().empty());
    EXPECT_FALSE(store().ticking());

    // Gives a run that is still waiting on the clock time to show itself.
    executor.advance(std::chrono::seconds(5));
    EXPECT_TRUE(takeRuns().empty()) << "the overtaken tick applies nothing more";
    // One scan belongs to the first set and one to the overtaken tick.
    EXPECT_EQ(reader->scans(), 2) << "no tick starts while the restore runs";
}

TEST_F(AgentRulesStoreTest, ARunThatThrowsDoesNotHoldUpALaterRestore) {
    runner->throwing = {701};
    reader->set({session(700, "/code", {701})});
    // Spawned by hand because finish would go on to read the result, and here it matters only that
    // the operation ends.
    auto set = spawn(executor, store().set(Target::project("/code"), RuleMode::eco));
    driveUntil([&] { return set.isDone(); });
    // The runner works again from here on, so whatever still blocks the restore could only be left
    // over from the run that threw.
    runner->throwing.clear();
    takeRuns();
    auto restore = spawn(executor, store().restoreAll());
    driveUntil([&] { return restore.isDone(); });
    EXPECT_TRUE(restore.isDone());
    EXPECT_FALSE(takeRuns().empty());
}

TEST_F(AgentRulesStoreTest, ADroppedStoreEndsItsOperationsWithoutActing) {
    // Slow runs are needed so that the store can be dropped while one of them is waiting.
    runner = std::make_shared<testing::FakeTaskpolicy>(&executor);
    reader->set({session(990, "/code", {991})});
    finish(store().set(Target::project("/code"), RuleMode::eco));
    takeRuns();
    auto restore = spawn(executor, store().restoreAll());
    executor.runUntilIdle(); // the restore waits in its first run
    // Lets go of the fixture's own reference. store() must not be called after this, as it would
    // create a new store, so the runs are read from the runner directly.
    rebuildStore();
    executor.advance(std::chrono::seconds(5));
    EXPECT_TRUE(restore.isDone());
    // The run for 990 had begun before the store went. 991 would have been next, and five seconds
    // would have been enough for it.
    EXPECT_EQ(runner->runs, (std::vector<PolicyRun>{{RuleMode::full, 990}})) << "no run starts once the store is gone";
}

} // namespace
} // namespace qvn
