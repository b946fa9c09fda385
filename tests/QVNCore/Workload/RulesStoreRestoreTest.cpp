/*
 * Checks how the rules store gives processes back to full: on request, by promoting pinned pids,
 * and at a start that finds the applied file of an earlier run. The tests drive the store through
 * a manual executor and compare three things: the runs the fake runner recorded, the store's
 * bookkeeping, and the text of the applied file, which lists eco pids alone. The first fixture
 * finishes one operation before the next begins. The second makes each run last a second of
 * simulated time, so that ticks, promotions, restorations and a dropped store can be interleaved
 * at chosen points.
 */
#include "RulesStoreFixture.hpp"

#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/Log.hpp"

#include <unistd.h>

#include <fstream>

namespace qvn {
namespace {

using testing::PolicyRun;
using Modes = std::map<pid_t, RuleMode>;
using PinnedPids = std::set<pid_t>;
using Runs = std::vector<PolicyRun>;

class RulesStoreRestoreTest : public testing::RulesStoreFixture {
protected:
    void writeFile(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    // Taking the runs also empties the list, so the next check sees just what happened since.
    std::vector<PolicyRun> takeRuns() { return std::exchange(runner->runs, {}); }
    // The explicit empty pid list changes the rule without running anything. Passing no list would
    // apply the mode to the app's running tree.
    RuleChangeResult set(const std::string& bundleId, RuleMode mode) {
        return finish(store().set(bundleId, std::nullopt, mode, std::vector<pid_t>{}));
    }
};

// Backpack pins show in what a tick keeps in the bookkeeping and in what
// promoteBackpackPinned() runs.
TEST_F(RulesStoreRestoreTest, EachOperationMovesAPidBetweenThePinSets) {
    // The steps share one store and build on each other, so their order matters. The count is the
    // number of pids whose run succeeded. A pid outside every tree survives the tick only while
    // one of the two pin sets holds it, and pinned() shows the guard's set alone: after the second
    // step it is empty, yet 4242 and 4243 both stay in the bookkeeping.
    const struct {
        const char* step;
        std::function<Task<int>(RulesStore&)> operation;
        int changed;
        Modes afterTick;
        PinnedPids pinned;
    } steps[] = {
        {"the guard demotes", [](RulesStore& s) { return s.applyPids({4242}, RuleMode::eco, true); }, 1,
         {{300, RuleMode::eco}, {4242, RuleMode::eco}}, {4242}},
        {"Backpack takes it over", [](RulesStore& s) { return s.applyBackpackPids({4242, 4243}, RuleMode::eco); }, 2,
         {{300, RuleMode::eco}, {4242, RuleMode::eco}, {4243, RuleMode::eco}}, {}},
        {"an apply without keeping unpins", [](RulesStore& s) { return s.applyPids({4243}, RuleMode::full, false); },
         1, {{300, RuleMode::eco}, {4242, RuleMode::eco}}, {}},
        {"the guard pins it again", [](RulesStore& s) { return s.applyPids({4242}, RuleMode::eco, true); }, 1,
         {{300, RuleMode::eco}, {4242, RuleMode::eco}}, {4242}},
    };
    writeFile(rulesFile(), R"({"rules":{"com.a":{"mode":"eco"}}})");
    // With an eco rule and a running app the tick has real work and prunes its bookkeeping, which
    // is why 300 appears in every expected map.
    addApp("com.a", 300);
    for (const auto& step : steps) {
        EXPECT_EQ(finish(step.operation(store())), step.changed) << step.step;
        finish(store().tick(std::nullopt));
        EXPECT_EQ(store().lastApplied(), step.afterTick) << step.step;
        EXPECT_EQ(store().pinned(), step.pinned) << step.step;
    }

    finish(store().applyBackpackPids({4244}, RuleMode::eco));
    takeRuns();
    finish(store().promoteBackpackPinned());
    // Just 4244 is left in the Backpack set: 4243 was unpinned by the third step, and 4242 went
    // back to the guard in the fourth.
    EXPECT_EQ(takeRuns(), (Runs{{RuleMode::full, 4244}}));
    finish(store().promotePinned());
    EXPECT_EQ(takeRuns(), (Runs{{RuleMode::full, 4242}}));
    EXPECT_TRUE(store().pinned().empty());
    EXPECT_EQ(store().lastApplied(), (Modes{{300, RuleMode::eco}, {4242, RuleMode::full}, {4244, RuleMode::full}}));
    // Promoted pids stay in lastApplied() as full but leave the file, since at full there is
    // nothing for a later start to undo.
    EXPECT_EQ(*fileText(appliedFile()), R"({"300":"eco"})");
    // The first promotion emptied the Backpack set, so a second one has nothing to run.
    finish(store().promoteBackpackPinned());
    EXPECT_TRUE(runner->runs.empty());
}

TEST_F(RulesStoreRestoreTest, AFailedRunIsNeitherRecordedNorPinned) {
    // The run for 4243 is attempted and fails, so one of the two pids counts and the other leaves
    // no trace in the bookkeeping.
    runner->failing = {4243};
    EXPECT_EQ(finish(store().applyBackpackPids({4242, 4243}, RuleMode::eco)), 1);
    EXPECT_EQ(store().lastApplied(), (Modes{{4242, RuleMode::eco}}));
    EXPECT_EQ(finish(store().applyPids({4243}, RuleMode::eco, true)), 0);
    EXPECT_TRUE(store().pinned().empty());
}

TEST_F(RulesStoreRestoreTest, AnEmptyPromotionRunsAndWritesNothing) {
    finish(store().promotePinned());
    finish(store().promoteBackpackPinned());
    EXPECT_TRUE(runner->runs.empty());
    // Without pins the promotion does not even create an applied file.
    EXPECT_FALSE(std::filesystem::exists(appliedFile()));
}

TEST_F(RulesStoreRestoreTest, APromotionDropsAPinWhoseRunFailed) {
    finish(store().applyPids({4242}, RuleMode::eco, true));
    runner->failing = {4242};
    finish(store().promotePinned());
    // The pin goes although the run failed, but 4242 is still recorded and listed as eco. A later
    // restoration can therefore still find it.
    EXPECT_TRUE(store().pinned().empty());
    EXPECT_EQ(store().lastApplied(), (Modes{{4242, RuleMode::eco}}));
    EXPECT_EQ(*fileText(appliedFile()), R"({"4242":"eco"})");
}

TEST_F(RulesStoreRestoreTest, RestoreAllGivesEveryKnownPidFullAndKeepsTheRules) {
    addApp("com.a", 300, {301});
    finish(store().set("com.a", "A", RuleMode::eco, std::nullopt));
    finish(store().tick(std::nullopt));
    finish(store().applyPids({700}, RuleMode::eco, true));
    finish(store().applyBackpackPids({800}, RuleMode::eco));
    // A boost pid that is not pinned is still known here, because no tick follows that would prune
    // it.
    finish(store().applyPids({900}, RuleMode::boost, false));
    takeRuns();

    finish(store().restoreAll());
    // Known pids run in ascending order whatever put them there: rule, guard pin, Backpack pin or
    // a plain apply.
    EXPECT_EQ(takeRuns(), (Runs{{RuleMode::full, 300}, {RuleMode::full, 301}, {RuleMode::full, 700},
                                {RuleMode::full, 800}, {RuleMode::full, 900}}));
    EXPECT_TRUE(store().lastApplied().empty());
    EXPECT_TRUE(store().controlled().empty());
    EXPECT_TRUE(store().pinned().empty());
    // Quitting leaves an empty object, whereas the restoration at start deletes the file.
    EXPECT_EQ(*fileText(appliedFile()), "{}");
    EXPECT_TRUE(store().hasRule("com.a"));

    // The rule itself was kept, so the next tick demotes the tree again. Whoever restores on quit
    // must not tick afterwards.
    finish(store().tick(std::nullopt));
    EXPECT_EQ(takeRuns(), (Runs{{RuleMode::eco, 300}, {RuleMode::eco, 301}}));
}

TEST_F(RulesStoreRestoreTest, AStaleFileGivesItsEcoPidsFullAndIsDeleted) {
    // The test's own pid and its parent's go into the file as eco to show that neither is ever
    // given a run.
    const std::string self = std::to_string(::getpid());
    const std::string parent = std::to_string(::getppid());
    // In the first case only 300 and +301 qualify. The others are at full already, are not whole
    // numbers, are 1 or negative, do not fit a pid_t, or name this program or its parent. 301 runs
    // first because keys come in text order and "+" sorts before "3". A file of the wrong shape is
    // rejected as a whole: the value 1 for 301 also keeps 300 from running, and the file stays.
    const struct {
        std::string file;
        Runs runs;
        bool kept;
    } cases[] = {
        {R"({"300":"eco","+301":"eco","302":"full","abc":"eco","1":"eco","-5":"eco","12x":"eco",)"
         R"("99999999999":"eco",")" + self + R"(":"eco",")" + parent + R"(":"eco"})",
         {{RuleMode::full, 301}, {RuleMode::full, 300}}, false},
        {"{}", {}, false},
        {R"(["300"])", {}, true},
        {R"({"300":"eco","301":1})", {}, true},
        {"{not json", {}, true},
    };
    for (const auto& c : cases) {
        writeFile(appliedFile(), c.file);
        // A new store is needed for each case, since restoring what an earlier run left belongs to
        // a store's start.
        dropStore();
        store().restoreStaleInBackground();
        finish(store().awaitStaleRestore());
        EXPECT_EQ(takeRuns(), c.runs) << c.file;
        EXPECT_EQ(std::filesystem::exists(appliedFile()), c.kept) << c.file;
        EXPECT_TRUE(store().lastApplied().empty());
    }
    // With no file at all the restoration still completes, so waiting for it does not hang.
    std::filesystem::remove(appliedFile());
    dropStore();
    store().restoreStaleInBackground();
    finish(store().awaitStaleRestore());
    EXPECT_TRUE(runner->runs.empty());
}

TEST_F(RulesStoreRestoreTest, ActiveCountCountsEcoAndAutoRules) {
    writeFile(rulesFile(), R"({"rules":{"a":{"mode":"eco"},"b":{"mode":"auto"},"c":{"mode":"full"},)"
                           R"("d":{"mode":"boost"},"e":{"mode":"eco"}}})");
    // Two eco rules and one auto rule make three. Full and boost do not count, as they give a tick
    // no app to demote.
    EXPECT_EQ(store().state().activeCount(), 3);
    EXPECT_EQ(RulesState{}.activeCount(), 0);
}

TEST_F(RulesStoreRestoreTest, AnUnreadableRulesFileIsSetAsideBeforeTheFirstSave) {
    // Text that is not JSON, or whose rules are not an object, is set aside whole. An unknown mode
    // costs only that one rule, so the third file still counts as readable and no copy is kept.
    const struct {
        const char* text;
        bool setAside;
    } cases[] = {
        {"{not json", true},
        {R"({"rules":[]})", true},
        {R"({"rules":{"com.bad":{"mode":"turbo"}}})", false},
    };
    for (const auto& c : cases) {
        // Clearing the folder removes the copy kept by the previous case, which would otherwise be
        // counted again below.
        std::filesystem::remove_all(rulesFile().parent_path());
        writeFile(rulesFile(), c.text);
        dropStore();
        // The sink must exist before the store is first used, so that no message is missed.
        const RecordingLogSink logged;
        EXPECT_TRUE(store().document().rules.empty());
        EXPECT_EQ(set("com.new", RuleMode::full), RuleChangeResult::ok(RuleMode::full));
        // The second save shows that setting aside happens once: one kept copy and one log line,
        // although two changes were written.
        EXPECT_EQ(set("com.newer", RuleMode::full), RuleChangeResult::ok(RuleMode::full));
        const std::string said = logged.text();

        std::vector<std::string> kept;
        for (const auto& entry : std::filesystem::directory_iterator(rulesFile().parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name.starts_with("core-rules.json.unreadable-")) kept.push_back(readWholeFile(entry.path()));
        }
        if (c.setAside) {
            EXPECT_EQ(kept, std::vector<std::string>{c.text});
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test. The rest of the line varies.
            EXPECT_EQ(said.rfind("[QVN] kept the unreadable rules as ", 0), 0u) << said;
            EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        } else {
            EXPECT_TRUE(kept.empty()) << c.text;
            EXPECT_EQ(said, "");
        }
        EXPECT_EQ(RulesDocument::load(rulesFile()).rules.size(), 2u) << c.text;
    }
}

// Every run takes a second of the executor's clock, so operations overlap.
class RulesStoreInterleavingTest : public RulesStoreRestoreTest {
protected:
    // The slow runner is chosen in the constructor, before a test body makes its first store.
    RulesStoreInterleavingTest() { useSlowRunner(); }
    void second() { executor.advance(std::chrono::seconds(1)); }
};

TEST_F(RulesStoreInterleavingTest, ATickWaitsForTheCrashRestorationThatStartedFirst) {
    writeFile(rulesFile(), R"({"rules":{"com.a":{"mode":"eco"}}})");
    writeFile(appliedFile(), R"({"500":"eco"})");
    addApp("com.a", 300);
    store().restoreStaleInBackground();
    // Asking twice starts one restoration: 500 is run a single time below.
    store().restoreStaleInBackground();
    auto tick = spawn(executor, store().tick(std::nullopt));
    // Runs everything that is ready without moving the clock, so each operation gets as far as its
    // first wait.
    executor.runUntilIdle();
    auto waiting = spawn(executor, store().awaitStaleRestore());

    second();
    // After one second the restoration is done and the tick has begun on 300. That run is not
    // listed yet because a run is recorded when it ends, a second later.
    EXPECT_EQ(runner->runs, (Runs{{RuleMode::full, 500}}));
    EXPECT_TRUE(waiting.isDone());
    EXPECT_FALSE(std::filesystem::exists(appliedFile()));
    EXPECT_FALSE(tick.isDone());

    second();
    EXPECT_TRUE(tick.isDone());
    EXPECT_EQ(runner->runs, (Runs{{RuleMode::full, 500}, {RuleMode::eco, 300}}));
    EXPECT_EQ(*fileText(appliedFile()), R"({"300":"eco"})");
}

TEST_F(RulesStoreInterleavingTest, RestoreAllRightAfterStartWaitsForTheCrashRestoration) {
    writeFile(appliedFile(), R"({"500":"eco"})");
    store().restoreStaleInBackground();
    auto restore = spawn(executor, store().restoreAll());
    executor.runUntilIdle();
    EXPECT_FALSE(restore.isDone());
    // The old entry stays in the file until 500 is back at full. If restoreAll() emptied the file
    // first, a crash in that second would lose the record.
    EXPECT_EQ(*fileText(appliedFile()), R"({"500":"eco"})");
    second();
    EXPECT_TRUE(restore.isDone());
    EXPECT_EQ(runner->runs, (Runs{{RuleMode::full, 500}}));
    EXPECT_EQ(*fileText(appliedFile()), "{}");
}

TEST_F(RulesStoreInterleavingTest, RestoreAllWinsOverATickThatWaits) {
    writeFile(rulesFile(), R"({"rules":{"com.a":{"mode":"eco"}}})");
    addApp("com.a", 300, {301});
    auto tick = spawn(executor, store().tick(std::nullopt));
    executor.runUntilIdle();
    // The request arrives while the tick is in the middle of demoting 300, with 301 still to come.
    auto restore = spawn(executor, store().restoreAll());
    executor.runUntilIdle();

    // The demotion under way lands, is listed, and the tick goes no further.
    second();
    EXPECT_TRUE(tick.isDone());
    EXPECT_EQ(*fileText(appliedFile()), R"({"300":"eco"})");
    EXPECT_FALSE(restore.isDone());

    // Started while restoreAll() is giving 300 back, so this apply has to queue behind it.
    auto later = spawn(executor, store().applyPids({700}, RuleMode::eco, true));
    second();
    EXPECT_TRUE(restore.isDone());
    // 301 appears in neither mode: the tick stopped before demoting it, so there was nothing to
    // give back.
    EXPECT_EQ(runner->runs, (Runs{{RuleMode::eco, 300}, {RuleMode::full, 300}}));
    EXPECT_EQ(*fileText(appliedFile()), "{}");
    EXPECT_TRUE(store().controlled().empty());

    // An apply that began during restoreAll() runs after it.
    second();
    EXPECT_TRUE(later.isDone());
    EXPECT_EQ(store().lastApplied(), (Modes{{700, RuleMode::eco}}));
    EXPECT_EQ(*fileText(appliedFile()), R"({"700":"eco"})");
}

TEST_F(RulesStoreInterleavingTest, RestoreAllWinsOverAPromotionThatWaits) {
    auto pin = spawn(executor, store().applyPids({4242, 4243}, RuleMode::eco, true));
    executor.advance(std::chrono::seconds(2));
    ASSERT_TRUE(pin.isDone());

    auto promotion = spawn(executor, store().promotePinned());
    executor.runUntilIdle();
    auto restore = spawn(executor, store().restoreAll());
    executor.advance(std::chrono::seconds(4));
    EXPECT_TRUE(promotion.isDone());
    EXPECT_TRUE(restore.isDone());
    // The promotion finishes its run for 4242 and stops before 4243. restoreAll() then runs every
    // known pid, including 4242, which is already recorded as full, so that pid gets full twice.
    EXPECT_EQ(runner->runs, (Runs{{RuleMode::eco, 4242}, {RuleMode::eco, 4243}, {RuleMode::full, 4242},
                                  {RuleMode::full, 4242}, {RuleMode::full, 4243}}));
    EXPECT_TRUE(store().pinned().empty());
    EXPECT_EQ(*fileText(appliedFile()), "{}");
}

TEST_F(RulesStoreInterleavingTest, APinRenewedWhileAPromotionWaitsStaysPinned) {
    auto pin = spawn(executor, store().applyPids({4242, 4243}, RuleMode::eco, true));
    executor.advance(std::chrono::seconds(2));
    ASSERT_TRUE(pin.isDone());

    auto promotion = spawn(executor, store().promotePinned());
    // The renewal overlaps the promotion's run for the same pid, and both finish within the first
    // second. The promotion must then leave the renewed pin alone; its second run, for 4243, takes
    // the other second.
    auto renewal = spawn(executor, store().applyPids({4242}, RuleMode::eco, true));
    executor.advance(std::chrono::seconds(2));
    EXPECT_TRUE(promotion.isDone());
    EXPECT_TRUE(renewal.isDone());
    EXPECT_EQ(store().pinned(), (PinnedPids{4242}));
    EXPECT_EQ(store().lastApplied(), (Modes{{4242, RuleMode::eco}, {4243, RuleMode::full}}));
    EXPECT_EQ(*fileText(appliedFile()), R"({"4242":"eco"})");

    auto next = spawn(executor, store().promotePinned());
    // One second is enough because 4242 is the only pin left.
    second();
    EXPECT_TRUE(next.isDone());
    EXPECT_TRUE(store().pinned().empty());
}

TEST_F(RulesStoreInterleavingTest, ADroppedStoreEndsItsOperationsWithoutActing) {
    writeFile(rulesFile(), R"({"rules":{"com.a":{"mode":"eco"}}})");
    addApp("com.a", 300, {301});
    auto tick = spawn(executor, store().tick(std::nullopt));
    auto apply = spawn(executor, store().applyPids({700}, RuleMode::eco, true));
    executor.runUntilIdle();
    dropStore();
    executor.advance(std::chrono::seconds(3));
    EXPECT_TRUE(tick.isDone());
    EXPECT_TRUE(apply.isDone());
    // The two runs already under way still end, but the tick does not go on to 301, and no result
    // reaches the applied file.
    EXPECT_EQ(runner->runs, (Runs{{RuleMode::eco, 300}, {RuleMode::eco, 700}}));
    EXPECT_FALSE(std::filesystem::exists(appliedFile()));

    writeFile(appliedFile(), R"({"500":"eco"})");
    store().restoreStaleInBackground();
    // Dropped before the executor ran at all, the restoration does nothing. The file stays, so the
    // next start can still undo what it lists.
    dropStore();
    executor.advance(std::chrono::seconds(2));
    EXPECT_EQ(runner->runs.size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(appliedFile()));
}

} // namespace
} // namespace qvn
