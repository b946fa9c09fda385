/*
 * Checks the store that runs manual keep-awake sessions: how start, stop, expiry and shutdown move
 * the engine, the saved keys, the helper commands, the display and the published snapshots
 * together. A start saves its session, waits for DISABLE, and publishes after the answer; a
 * refusal restores the earlier session state. Ticks count a session down and repeat DISABLE on
 * every fifth one, and its end sends ENABLE. The helper can be held mid-command, so tests
 * interleave calls and check which one decides the result. An ENABLE that fails stays on disk as a
 * debt that giveBackOwedSleep() or the next launch settles.
 */
#include "QVNCore/KeepAwake/SessionError.hpp"
#include "support/SessionStoreFixture.hpp"
#include "QVNCore/Support/Log.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

namespace qvn {
namespace {

using std::chrono::milliseconds;
using Strings = std::vector<std::string>;

constexpr const char* kRefusal = "sudo: a password is required";

// The SessionError a finished start ended with, or nothing.
std::optional<SessionError> failureOf(const SpawnHandle<void>& handle) {
    // A non-fatal check, because the fatal ASSERT macros need a function that returns void. An
    // exception of another type leaves through result() and fails the test.
    EXPECT_TRUE(handle.isDone());
    try {
        handle.result();
    } catch (const SessionError& error) {
        return error;
    }
    return std::nullopt;
}

class SessionStoreTest : public testing::SessionStoreFixture {
protected:
    void SetUp() override {
        SessionStoreFixture::SetUp();
        makeStore();
    }

    void expectOnDisk(bool isAwake, std::int64_t remaining, std::int64_t totalDuration) const {
        const auto saved = savedConfig();
        // Guards the lookups below. A failure here ends just this helper, and the calling test
        // goes on.
        ASSERT_TRUE(saved.is_object());
        EXPECT_EQ(saved["isAwake"], isAwake);
        EXPECT_EQ(saved["remaining"], remaining);
        EXPECT_EQ(saved["totalDuration"], totalDuration);
    }
};

TEST_F(SessionStoreTest, ConstructionRestoresTheEngineAndWritesNothing) {
    const nlohmann::json persisted = {{"forceSleep", false}, {"sleepGrace", true}, {"thermalGuard", false},
                                      {"isAwake", true},     {"remaining", 50},    {"totalDuration", 60}};
    // SetUp() has already built a store without this file, so a second one is needed to read it.
    writeConfig(persisted);
    makeStore();
    EXPECT_EQ(store().snapshot(), (SessionSnapshot{SessionKind::timed, 50, 60}));
    // A grace period without forced sleep is dropped in memory only.
    EXPECT_FALSE(store().currentConfig().sleepGrace);
    EXPECT_FALSE(store().currentConfig().thermalGuard);
    EXPECT_EQ(savedConfig(), persisted);
    EXPECT_TRUE(helper->commands().empty());
    EXPECT_TRUE(published.empty());
}

TEST_F(SessionStoreTest, AnUnreadableConfigurationIsKeptAsideBeforeTheFirstSave) {
    // Valid JSON, but an array where an object is expected, so the store falls back to its
    // defaults.
    writeConfig(nlohmann::json::array({"not", "a", "configuration"}));
    const RecordingLogSink logged;
    makeStore();
    AppConfig defaults;
    defaults.sleepGrace = false;  // as for every configuration without forced sleep
    EXPECT_EQ(store().currentConfig(), defaults);

    store().setThermalGuard(false);
    EXPECT_EQ(savedConfig()["thermalGuard"], false);
    std::vector<std::string> keptAside;
    // Whatever else lies in the folder must be the copy, so its name does not matter; parsing and
    // dumping it again removes differences in spacing.
    for (const auto& entry : std::filesystem::directory_iterator(configPath().parent_path())) {
        if (entry.path().filename() != "config.json") {
            std::ifstream stream(entry.path());
            keptAside.push_back(nlohmann::json::parse(stream).dump());
        }
    }
    EXPECT_EQ(keptAside, std::vector<std::string>{R"(["not","a","configuration"])"});
}

TEST_F(SessionStoreTest, RefusesDurationsBelowOneSecondBeforeDoingAnything) {
    for (const std::int64_t seconds : {0, -5}) {
        const auto failure = failureOf(run(store().start(seconds)));
        ASSERT_TRUE(failure) << seconds;
        EXPECT_EQ(failure->kind(), SessionError::Kind::invalidDuration);
        EXPECT_STREQ(failure->what(), "Duration must be a positive number of seconds.");
    }
    EXPECT_TRUE(helper->commands().empty());
    EXPECT_TRUE(published.empty());
    // No file means that the duration was rejected before the start saved anything; an accepted
    // start saves even before the helper answers.
    EXPECT_FALSE(std::filesystem::exists(configPath()));
}

TEST_F(SessionStoreTest, ATimedSessionCountsDownOnDiskAndGivesSleepBackWhenItRunsOut) {
    EXPECT_FALSE(failureOf(run(store().start(3))));
    EXPECT_EQ(helper->commands(), Strings{"DISABLE"});
    EXPECT_EQ(store().snapshot(), (SessionSnapshot{SessionKind::timed, 3, 3}));
    EXPECT_TRUE(display->isDisplayAwake());
    expectOnDisk(true, 3, 3);

    advanceSeconds(1);
    expectOnDisk(true, 2, 3);
    advanceSeconds(1);
    expectOnDisk(true, 1, 3);
    advanceSeconds(1);

    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "ENABLE"}));
    EXPECT_EQ(store().snapshot(), SessionSnapshot{});
    EXPECT_FALSE(display->isDisplayAwake());
    expectOnDisk(false, 0, 0);
    // One snapshot for the start, one for each of the two ticks that leave time, and two idle ones
    // when time runs out: 1 + 2 + 2 = 5.
    EXPECT_EQ(published, (std::vector<SessionSnapshot>{{SessionKind::timed, 3, 3},
                                                       {SessionKind::timed, 2, 3},
                                                       {SessionKind::timed, 1, 3},
                                                       {},
                                                       {}}));
    // The tick task has ended with the session.
    advanceSeconds(10);
    EXPECT_EQ(helper->commands().size(), 2u);
    EXPECT_EQ(published.size(), 5u);
}

TEST_F(SessionStoreTest, TheCountdownFollowsTheWallClockNotTheNumberOfTicks) {
    run(store().start(60));
    advanceSeconds(1);
    // The clock jumps 2.6 s ahead: 3.6 s elapsed count as 3, 0.6 s is carried.
    shiftWallClock(milliseconds(2600));
    advanceSeconds(1);
    // 60 - 1 - 3 = 56. The carried 0.6 s and the next second make 1.6 s, which takes one more off
    // and leaves 0.6 s again.
    EXPECT_EQ(store().remaining(), 56);
    advanceSeconds(1);
    EXPECT_EQ(store().remaining(), 55);
    expectOnDisk(true, 55, 60);

    // A clock set back changes nothing, and writes nothing, until it catches up.
    shiftWallClock(milliseconds(-5000));
    const auto publishedBefore = published.size();
    // Setting the clock back turns the carried 0.6 s into -4.4 s. Five seconds bring it to 0.6 s,
    // still less than a whole second; the sixth makes 1.6 s and takes one off.
    advanceSeconds(5);
    EXPECT_EQ(store().remaining(), 55);
    EXPECT_EQ(published.size(), publishedBefore);
    advanceSeconds(1);
    EXPECT_EQ(store().remaining(), 54);
}

TEST_F(SessionStoreTest, ReconcilesOnEveryFifthTickButNotOnTheTickThatEndsTheSession) {
    run(store().startForever());
    advanceSeconds(4);
    EXPECT_EQ(helper->count("DISABLE"), 1u);
    advanceSeconds(1);
    EXPECT_EQ(helper->count("DISABLE"), 2u);
    advanceSeconds(5);
    EXPECT_EQ(helper->count("DISABLE"), 3u);
    advanceSeconds(5);
    EXPECT_EQ(helper->count("DISABLE"), 4u);
    // One read for each reconcile, on ticks 5, 10 and 15; the start itself reads no battery.
    EXPECT_EQ(power->reads, 3);

    // A stop resets the count; the session that follows runs out on what
    // would have been its fifth tick.
    run(store().stop(""));
    run(store().start(5));
    helper->clearCommands();
    advanceSeconds(5);
    // A DISABLE on this tick could reach the helper after the ENABLE and leave sleep disabled with
    // no session.
    EXPECT_EQ(helper->commands(), Strings{"ENABLE"});
    EXPECT_FALSE(store().engine().isActive());
}

TEST_F(SessionStoreTest, AStoreThatDoesNotTickLeavesTheCountdownToItsOwner) {
    // The false turns off the store's own ticks: after ten seconds the three-second session still
    // shows 3, and neither a repeated DISABLE nor an ENABLE was sent.
    makeStore(60, false);
    run(store().start(3));
    advanceSeconds(10);
    EXPECT_EQ(store().remaining(), 3);
    EXPECT_EQ(helper->commands(), Strings{"DISABLE"});
}

TEST_F(SessionStoreTest, AStopOvertakesAPendingStart) {
    helper->hold("DISABLE");
    const auto starting = spawn(executor, store().start(600));
    executor.runUntilIdle();
    ASSERT_EQ(helper->waiting(), 1u);
    // The session is saved before the helper answers, so a process that ends in between leaves a
    // record that the next launch can resume.
    expectOnDisk(true, 600, 600);

    const RecordingLogSink logged;
    run(store().stop(""));
    EXPECT_EQ(logged.text(), "");
    expectOnDisk(false, 0, 0);
    const auto publishedAfterStop = published;

    // When DISABLE returns, the start finds itself overtaken: it sends a second ENABLE, because
    // its DISABLE may have taken effect after the first, and fails as cancelled without setting
    // lastError or publishing.
    helper->release();
    executor.runUntilIdle();
    const auto failure = failureOf(starting);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, SessionError::helperUnavailable("Start cancelled."));
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "ENABLE", "ENABLE"}));
    EXPECT_EQ(store().snapshot(), SessionSnapshot{});
    EXPECT_EQ(published, publishedAfterStop);
    EXPECT_FALSE(store().lastError());
    EXPECT_TRUE(store().leasesOverriddenUntilNextManualStart());
}

TEST_F(SessionStoreTest, AStartDuringAPendingStopOwnsTheSessionAfterIt) {
    run(store().startForever());
    helper->hold("ENABLE");
    const auto stopping = spawn(executor, store().stop(""));
    executor.runUntilIdle();
    // The stop has ended the old session before its ENABLE returns, so this start goes through.
    // When the ENABLE does return, the stop sees a running session and sends the last DISABLE
    // instead of clearing it.
    run(store().start(600));
    helper->release();
    executor.runUntilIdle();

    ASSERT_TRUE(stopping.isDone());
    EXPECT_EQ(store().snapshot(), (SessionSnapshot{SessionKind::timed, 600, 600}));
    expectOnDisk(true, 600, 600);
    // Whatever order the helper ran them in, sleep ends up disabled.
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "ENABLE", "DISABLE", "DISABLE"}));
    EXPECT_TRUE(display->isDisplayAwake());
    advanceSeconds(1);
    EXPECT_EQ(store().remaining(), 599);
}

TEST_F(SessionStoreTest, AStartFailingDuringAPendingStopFallsBackToIdleNotToTheStoppedSession) {
    run(store().startForever());
    helper->hold("ENABLE");
    const auto stopping = spawn(executor, store().stop(""));
    executor.runUntilIdle();
    helper->fail("DISABLE", kRefusal);
    // The stop has already ended the endless session in memory, so the state this start falls back
    // to is idle. Without a stop in progress, a refused start returns to the session it tried to
    // replace.
    const auto starting = run(store().start(600));
    helper->release();
    executor.runUntilIdle();

    ASSERT_TRUE(failureOf(starting));
    EXPECT_EQ(store().snapshot(), SessionSnapshot{});
    expectOnDisk(false, 0, 0);
    // The refused DISABLE changed nothing, so the stop's ENABLE stands.
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "ENABLE", "DISABLE"}));
    EXPECT_FALSE(display->isDisplayAwake());
}

TEST_F(SessionStoreTest, ASecondStartWhileTheFirstWaitsIsDropped) {
    helper->hold("DISABLE");
    const auto first = spawn(executor, store().start(600));
    const auto second = spawn(executor, store().startForever());
    executor.runUntilIdle();
    EXPECT_TRUE(second.isDone());
    // The dropped start reports no error, so its caller cannot tell from the result that the first
    // session is the one running.
    EXPECT_FALSE(failureOf(second));

    helper->release();
    executor.runUntilIdle();
    EXPECT_FALSE(failureOf(first));
    EXPECT_EQ(helper->commands(), Strings{"DISABLE"});
    EXPECT_EQ(store().snapshot(), (SessionSnapshot{SessionKind::timed, 600, 600}));
}

TEST_F(SessionStoreTest, AStartReplacesARunningSessionCountedFromNow) {
    run(store().startForever());
    advanceSeconds(3);
    run(store().start(600));
    EXPECT_EQ(store().snapshot(), (SessionSnapshot{SessionKind::timed, 600, 600}));
    expectOnDisk(true, 600, 600);
    advanceSeconds(1);
    // One second after the start takes off one, whatever time the replaced session had run.
    EXPECT_EQ(store().remaining(), 599);
}

// A setter called while the start waits has reported success; the failed
// start must take back only its own session.
TEST_F(SessionStoreTest, AFailedStartUndoesOnlyTheSessionAndKeepsSettingsChangedMeanwhile) {
    run(store().startForever());
    helper->hold("DISABLE");
    helper->fail("DISABLE", kRefusal);
    const auto starting = spawn(executor, store().start(600));
    executor.runUntilIdle();
    expectOnDisk(true, 600, 600);

    // All three are saved while the start waits. Restoring the whole earlier configuration on
    // failure would lose them, so the rollback touches the session keys alone.
    store().setThermalGuard(false);
    store().setBatteryWarnPercents({20, 10});
    store().setFrostEffect(FrostEffect::glass);
    helper->release();
    executor.runUntilIdle();

    const auto failure = failureOf(starting);
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, SessionError::helperUnavailable(kRefusal));
    EXPECT_EQ(store().lastError(), kRefusal);
    EXPECT_EQ(store().snapshot(), (SessionSnapshot{SessionKind::forever, -1, 0}));
    EXPECT_EQ(published.back(), store().snapshot());
    expectOnDisk(true, -1, 0);
    const auto saved = savedConfig();
    EXPECT_EQ(saved["thermalGuard"], false);
    EXPECT_EQ(saved["batteryWarnPercents"], nlohmann::json({10, 20}));
    EXPECT_EQ(saved["frostEffect"], "glass");
    EXPECT_FALSE(store().currentConfig().thermalGuard);
}

TEST_F(SessionStoreTest, AFailedStartFromIdleLeavesTheStoreIdleWithTheError) {
    helper->fail("DISABLE", kRefusal);
    const auto failure = failureOf(run(store().start(600)));
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->kind(), SessionError::Kind::helperUnavailable);
    EXPECT_STREQ(failure->what(), kRefusal);
    EXPECT_EQ(store().snapshot(), SessionSnapshot{});
    // The 600-second session is never published, because a start publishes after the helper's
    // answer; the rollback publishes the idle state once.
    EXPECT_EQ(published, std::vector<SessionSnapshot>{SessionSnapshot{}});
    EXPECT_FALSE(display->isDisplayAwake());
    expectOnDisk(false, 0, 0);

    // The next successful exchange clears the error.
    helper->succeed("DISABLE");
    run(store().start(600));
    EXPECT_FALSE(store().lastError());
}

TEST_F(SessionStoreTest, StopEndsTheSessionEvenWhenTheHelperFailsAndLogsItsReason) {
    run(store().start(600));
    helper->fail("ENABLE", kRefusal);
    const RecordingLogSink logged;
    run(store().stop("critical battery"));
    EXPECT_EQ(logged.text(), "[QVN] session stopped: critical battery\n");
    EXPECT_EQ(store().snapshot(), SessionSnapshot{});
    EXPECT_EQ(store().lastError(), kRefusal);
    EXPECT_FALSE(display->isDisplayAwake());
    // Ended, with sleep still to give back on record.
    expectOnDisk(true, 0, 0);
    // The ticks ended with the session, so nothing retries here; a retry comes from
    // giveBackOwedSleep() or from a resume at the next launch.
    advanceSeconds(10);
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "ENABLE"}));
}

// However sleep was to come back, an ENABLE the helper did not confirm
// leaves the session ended and its keys saying that sleep is still owed:
// the running app gives it back at its next health tick, and the next launch
// when the app is gone by then, with or without QVN_CONFIG_DIR.
TEST_F(SessionStoreTest, SleepTheHelperDidNotGiveBackStaysOnRecordUntilItDoes) {
    // Each entry starts something that disables sleep and makes ENABLE fail just before ending it.
    // The lambdas call store() when they run, so they act on the store made in that pass of the
    // loop.
    const std::pair<const char*, std::function<void()>> endings[] = {
        {"restore sleep", [&] {
             run(store().startForever());
             helper->fail("ENABLE", kRefusal);
             run(store().stop(""));
         }},
        {"quit", [&] {
             run(store().startForever());
             helper->fail("ENABLE", kRefusal);
             run(store().shutdown());
         }},
        {"expiry", [&] {
             run(store().start(1));
             helper->fail("ENABLE", kRefusal);
             advanceSeconds(1);
         }},
        {"lease release", [&] {
             run(store().setAgentLeaseActive(true));
             helper->fail("ENABLE", kRefusal);
             run(store().setAgentLeaseActive(false));
         }},
    };
    for (const auto& [name, end] : endings) {
        SCOPED_TRACE(name);
        helper->succeed("ENABLE");
        writeConfig(nlohmann::json::object());
        makeStore();
        end();
        EXPECT_EQ(store().snapshot(), SessionSnapshot{});
        // An awake session with zero left is the record of sleep still owed. It reads like a
        // session that ran out while the app was closed, so resumeIfNeeded() answers it with
        // ENABLE.
        expectOnDisk(true, 0, 0);

        // Still failing at the next launch: kept, and no flag read waits on
        // the helper.
        helper->clearCommands();
        relaunch();
        run(store().resumeIfNeeded());
        EXPECT_EQ(helper->commands(), Strings{"ENABLE"});
        EXPECT_EQ(store().lastError(), kRefusal);
        expectOnDisk(true, 0, 0);

        helper->succeed("ENABLE");
        helper->clearCommands();
        relaunch();
        run(store().resumeIfNeeded());
        EXPECT_EQ(helper->commands(), Strings{"ENABLE"});
        EXPECT_EQ(store().snapshot(), SessionSnapshot{});
        expectOnDisk(false, 0, 0);
    }
}

TEST_F(SessionStoreTest, TheHealthTickGivesBackWhatAStopCouldNot) {
    run(store().startForever());
    helper->fail("ENABLE", kRefusal);
    run(store().stop(""));
    // The refused attempt leaves the record in place, so the call can be repeated until the helper
    // confirms.
    EXPECT_EQ(run(store().giveBackOwedSleep()).result(), std::nullopt) << "a refusal is no stall";
    expectOnDisk(true, 0, 0);

    helper->succeed("ENABLE");
    helper->clearCommands();
    published.clear();
    const RecordingLogSink logged;
    run(store().giveBackOwedSleep());
    EXPECT_EQ(logged.text(), "[QVN] gave back sleep that the helper had not confirmed\n");
    EXPECT_EQ(helper->commands(), Strings{"ENABLE"});
    expectOnDisk(false, 0, 0);
    EXPECT_EQ(published, std::vector<SessionSnapshot>{SessionSnapshot{}});

    // Given back: neither the next tick nor the quit asks again.
    helper->clearCommands();
    run(store().giveBackOwedSleep());
    // The debt is settled and no session or lease is left, so shutdown() has no reason to contact
    // the helper.
    run(store().shutdown());
    EXPECT_TRUE(helper->commands().empty());
}

TEST_F(SessionStoreTest, ShutdownStopsOnlyWhatKeepsTheMacAwake) {
    run(store().shutdown());
    EXPECT_TRUE(helper->commands().empty());

    run(store().startForever());
    const RecordingLogSink logged;
    run(store().shutdown());
    EXPECT_EQ(logged.text(), "[QVN] session stopped: quit\n");
    EXPECT_EQ(helper->commands(), (Strings{"DISABLE", "ENABLE"}));
}

TEST_F(SessionStoreTest, TheDisplayFollowsTheSessionAndItsSetting) {
    // The display is held while a session runs and the setting is on; a change of the setting
    // during a session takes effect at once.
    store().setKeepDisplayAwake(true);
    EXPECT_FALSE(display->isDisplayAwake());
    run(store().startForever());
    EXPECT_TRUE(display->isDisplayAwake());
    store().setKeepDisplayAwake(false);
    EXPECT_FALSE(display->isDisplayAwake());
    store().setKeepDisplayAwake(true);
    EXPECT_TRUE(display->isDisplayAwake());
}

TEST_F(SessionStoreTest, SettersSaveAndPublishAsTheirKeyRequires) {
    store().setSleepGrace(true);  // ignored entirely while forceSleep is off
    EXPECT_TRUE(published.empty());
    EXPECT_FALSE(std::filesystem::exists(configPath()));

    store().setBatteryWarnPercents({50, 2, 20, 50, 100, 3});
    // 2 and 100 fall outside the accepted range, the second 50 is dropped and the rest is sorted,
    // which leaves 3, 20 and 50.
    EXPECT_EQ(savedConfig()["batteryWarnPercents"], nlohmann::json({3, 20, 50}));
    EXPECT_EQ(published.size(), 1u);

    store().setForceSleep(true);
    store().setSleepGrace(true);
    EXPECT_TRUE(savedConfig()["sleepGrace"]);
    // Turning forced sleep off also clears the grace period, with a single publication: the one
    // before plus these three calls make 4.
    store().setForceSleep(false);
    EXPECT_FALSE(savedConfig()["sleepGrace"]);
    EXPECT_EQ(published.size(), 4u);

    // Turning the overlay on keeps an effect that is already chosen. Turning it off overwrites the
    // choice, so turning it on again gives frost and not glass.
    store().setFrostEffect(FrostEffect::glass);
    store().setFrostOverlay(true);
    EXPECT_EQ(savedConfig()["frostEffect"], "glass");
    store().setFrostOverlay(false);
    EXPECT_EQ(savedConfig()["frostEffect"], "off");
    store().setFrostOverlay(true);
    EXPECT_EQ(savedConfig()["frostEffect"], "frost");
    store().setWindowBounds(WindowBounds{1, 2, 300, 400});
    store().setWindowBounds(std::nullopt);
    EXPECT_TRUE(savedConfig()["windowBounds"].is_null());
    // This setter accounts for the fifth publication.
    store().setTourSeenVersion("3");
    EXPECT_EQ(savedConfig()["tourSeenVersion"], "3");
    // Window and frost settings do not publish.
    EXPECT_EQ(published.size(), 5u);
    EXPECT_FALSE(savedConfig()["isAwake"]);
}

// A session saves every second: a failure that stays is logged once.
TEST_F(SessionStoreTest, AFailedSaveIsLoggedOnceAndTheChangeStaysInMemory) {
    // A file where the configuration folder should be makes every save fail.
    std::filesystem::remove_all(configPath().parent_path());
    std::ofstream(configPath().parent_path()) << "in the way";
    const RecordingLogSink logged;
    store().setThermalGuard(true);
    store().setThermalGuard(false);
    const std::string log = logged.text();
    EXPECT_TRUE(log.starts_with("[QVN] config save failed: ")) << log;
    EXPECT_EQ(std::ranges::count(log, '\n'), 1);
    EXPECT_FALSE(store().currentConfig().thermalGuard);
    // Both setters published although neither save succeeded, so observers follow the state in
    // memory and not the file.
    EXPECT_EQ(published.size(), 2u);
}

} // namespace
} // namespace qvn
