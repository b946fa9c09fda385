// The keep-awake session actions of the application state, against the real
// qvn-helper, against a helper that is stopped and against one that never
// answers.

#include "AppStateFixture.hpp"

namespace qvn {
namespace {

using testing::ScriptedHelper;
using Kind = RestoreSleepOutcome::Kind;

const std::string kNotRunning = "Quorvane helper is not running. Open the app to install or repair it.";
// The reason of kNotRunning set between what failed and what to do about it; both texts have to
// change together.
const std::string kNotRestored =
    "Sleep was not restored: Quorvane helper is not running. Open the app to install or repair it. Retry, or use "
    "Install / Repair.";

class AppStateSession : public testing::AppStateFixture {
protected:
    // An earlier message to tell apart actions that clear the banner from those that leave it
    // alone.
    void showOldBanner() { context().showBanner("an older message", Tone::warning); }
    // Gives an empty optional when no banner shows, so a comparison fails cleanly instead of
    // reading a missing banner.
    std::optional<std::string> bannerText() {
        const auto& banner = context().banner().value();
        return banner ? std::optional(banner->text) : std::nullopt;
    }
    // A session without an end is saved as -1 remaining of 0 in total. Called before makeSession,
    // which loads it.
    void persistForeverSession() const { writeConfig({{"isAwake", true}, {"remaining", -1}, {"totalDuration", 0}}); }
};

TEST_F(AppStateSession, ATimedStartHoldsSleepOffAndRestoreSleepGivesItBack) {
    startHelper();
    makeSession();
    showOldBanner();

    finish(session().start(60));
    // A start that works clears the old message, while the successful restore further down leaves
    // it standing.
    EXPECT_FALSE(context().banner().value());
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");
    EXPECT_EQ(session().snapshot().value(), (SessionSnapshot{SessionKind::timed, 60, 60}));
    EXPECT_TRUE(session().config().value().isAwake);
    // 60 seconds read as minutes and seconds, 01:00.
    EXPECT_EQ(session().statusTitle(), "Awake 01:00");
    EXPECT_TRUE(context().busy().keys().value().empty());

    showOldBanner();
    // A default outcome stands for a restore that worked.
    EXPECT_EQ(finish(session().restoreSleep()), RestoreSleepOutcome{});
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_EQ(session().snapshot().value(), SessionSnapshot{});
    EXPECT_FALSE(session().config().value().isAwake);
    EXPECT_EQ(bannerText(), "an older message");
}

// Actions made while the part lived but started once it is gone touch
// nothing of it and send the helper nothing.
TEST_F(AppStateSession, ActionsStartedAfterThePartIsGoneDoNothing) {
    startHelper();
    makeSession();
    // Tasks do not run until something starts them, so they can be held here across dropState.
    std::vector<Task<void>> actions;
    actions.push_back(session().start(60));
    actions.push_back(session().startForever());
    actions.push_back(session().refreshHelperStatus());
    actions.push_back(session().refreshPower());
    actions.push_back(session().checkShutdownRule());
    Task<RestoreSleepOutcome> restoring = session().restoreSleep();
    Task<bool> installing = session().installHelper();
    dropState();
    for (Task<void>& action : actions) finish(std::move(action));
    // With the part gone, a restore reports itself as skipped and an installation as not done,
    // rather than as an error.
    EXPECT_EQ(finish(std::move(restoring)).kind, RestoreSleepOutcome::Kind::skippedBusy);
    EXPECT_FALSE(finish(std::move(installing)));
    // Still "0" although two starts were run, so no request to hold sleep off reached the running
    // helper.
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_EQ(fakePower->reads, 0);
}

TEST_F(AppStateSession, ARunOutSessionShowsTheBannerOnlyWhenTheHelperCouldNotGiveSleepBack) {
    startHelper();
    // Set before makeSession, so that the countdown follows the clock the test moves on.
    sessionTicks = true;
    makeSession();
    finish(session().start(2));
    executor.advance(std::chrono::seconds(3));
    // The helper is a real process that answers in its own time, so both the saved file and the
    // system setting are waited for.
    ASSERT_TRUE(executor.runUntil([&] { return savedConfig()["isAwake"] == false && testing::pmsetSleepDisabled() == "0"; }));
    executor.runUntilIdle();
    EXPECT_EQ(session().snapshot().value(), SessionSnapshot{});
    EXPECT_FALSE(context().banner().value());

    finish(session().start(2));
    ASSERT_EQ(testing::pmsetSleepDisabled(), "1");
    // Stopped after the start has worked, so that giving sleep back is the one thing that can
    // fail.
    stopHelper();
    executor.advance(std::chrono::seconds(3));
    ASSERT_TRUE(executor.runUntil([&] { return context().banner().value().has_value(); }));
    EXPECT_EQ(context().banner().value()->text, kNotRestored);
    EXPECT_EQ(context().banner().value()->tone, Tone::error);
    EXPECT_EQ(session().snapshot().value(), SessionSnapshot{});
    // Ended, with the sleep still owed on record.
    EXPECT_TRUE(session().config().value().isAwake);
    // Awake with 0 remaining marks the debt: a running session has -1 or a positive number here.
    EXPECT_EQ(session().config().value().remaining, 0);
}

TEST_F(AppStateSession, AFailedStartKeepsThePreviousSessionAndShowsWhy) {
    // No helper is started in this test, so the two valid starts below find nobody at the socket.
    persistForeverSession();
    makeSession();

    finish(session().start(60));
    EXPECT_EQ(bannerText(), kNotRunning);
    EXPECT_EQ(context().banner().value()->tone, Tone::error);
    EXPECT_EQ(session().snapshot().value(), (SessionSnapshot{SessionKind::forever, -1, 0}));
    // The file still holds the old session too, so the next launch would not pick up the failed
    // one.
    EXPECT_EQ(savedConfig()["remaining"], -1);

    finish(session().startForever());
    EXPECT_EQ(bannerText(), kNotRunning);

    // Gets its own message and not kNotRunning, which shows that the duration is checked before
    // the helper is asked.
    finish(session().start(0));
    EXPECT_EQ(bannerText(), "Duration must be a positive number of seconds.");
    EXPECT_TRUE(session().snapshot().value().forever());
    EXPECT_TRUE(context().busy().keys().value().empty());
}

TEST_F(AppStateSession, RestoreSleepWithTheHelperStoppedEndsTheSessionAndReportsTheFailure) {
    persistForeverSession();
    makeSession();

    const RestoreSleepOutcome outcome = finish(session().restoreSleep());
    // The caller receives the same text as the banner shows.
    EXPECT_EQ(outcome, (RestoreSleepOutcome{Kind::failed, kNotRestored}));
    EXPECT_EQ(bannerText(), kNotRestored);
    EXPECT_EQ(session().snapshot().value(), SessionSnapshot{});
    // Ended, with the sleep still owed on record for the next launch.
    EXPECT_EQ(savedConfig()["isAwake"], true);
    EXPECT_EQ(savedConfig()["remaining"], 0);
    EXPECT_TRUE(context().busy().keys().value().empty());
}

TEST_F(AppStateSession, ASecondPressWhileTheFirstWaitsDoesNothing) {
    // With an empty script the helper records requests but answers none, which keeps the first
    // press waiting.
    const ScriptedHelper silent(socketPath(), {});
    // Short, so the waiting press gives up soon; set before makeSession.
    helperTimeoutSeconds = 0.5;
    makeSession();

    const auto first = spawn(executor, session().start(3600));
    // Brings the first start as far as its wait for the helper.
    executor.runUntilIdle();
    // Without the busy key the presses below would be real ones, each waiting for its own timeout.
    ASSERT_TRUE(context().busy().contains("session"));
    EXPECT_EQ(finish(session().restoreSleep()).kind, Kind::skippedBusy);
    finish(session().start(1800));
    finish(session().startForever());
    ASSERT_TRUE(executor.runUntil([&] { return first.isDone(); }, std::chrono::seconds(20)));

    // One request for four presses: the restore and the two later starts sent nothing.
    EXPECT_EQ(silent.requests(), std::vector<std::string>{"DISABLE"});
    EXPECT_EQ(bannerText(), "Quorvane helper timed out.");
    EXPECT_EQ(session().snapshot().value(), SessionSnapshot{});
}

TEST_F(AppStateSession, StartsSendNothingOnceTheAppShutsDownButRestoreSleepStillRuns) {
    const ScriptedHelper silent(socketPath(), {});
    helperTimeoutSeconds = 0.5;
    makeSession();
    // Latched before anything is pressed, as when quitting has begun.
    context().shuttingDown().latchQuit();

    finish(session().start(60));
    finish(session().startForever());
    // The refused starts are silent as well: neither a request nor a banner.
    EXPECT_TRUE(silent.requests().empty());
    EXPECT_FALSE(context().banner().value());

    // Restoring is let through so that quitting can still give sleep back. It fails here just
    // because the helper stays silent, and the ENABLE below proves that it was sent.
    EXPECT_EQ(finish(session().restoreSleep()).kind, Kind::failed);
    EXPECT_EQ(silent.requests(), std::vector<std::string>{"ENABLE"});
}

TEST_F(AppStateSession, AnIdenticalSessionReportNotifiesNobody) {
    makeSession();
    int snapshotNotices = 0;
    int configNotices = 0;
    const auto snapshots = session().snapshot().subscribe([&](const SessionSnapshot&) { ++snapshotNotices; });
    const auto configs = session().config().subscribe([&](const AppConfig&) { ++configNotices; });

    // Hands the current value back, as a repeated report would.
    session().handleSessionChange(session().snapshot().value());
    EXPECT_EQ(snapshotNotices, 0);
    EXPECT_EQ(configNotices, 0);
    // A different value must notify once, which shows that the zero counts above are not due to a
    // dead subscription.
    session().handleSessionChange({SessionKind::timed, 30, 60});
    EXPECT_EQ(snapshotNotices, 1);
}

} // namespace
} // namespace qvn
