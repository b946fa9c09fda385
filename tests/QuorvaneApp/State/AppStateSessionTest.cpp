// The keep-awake session actions of the application state, against the real
// qvn-helper, against a helper that is stopped and against one that never
// answers.

#include "AppStateFixture.hpp"

namespace qvn {
namespace {

using testing::ScriptedHelper;
using Kind = RestoreSleepOutcome::Kind;

const std::string kNotRunning = "Quorvane helper is not running. Open the app to install or repair it.";
const std::string kNotRestored = "Sleep was not restored: " + kNotRunning + ". Retry, or use Install / Repair.";

class AppStateSession : public testing::AppStateFixture {
protected:
    void showOldBanner() { state().banner.set(Banner::make("an older message", Tone::warning)); }
    std::optional<std::string> bannerText() {
        const auto& banner = state().banner.value();
        return banner ? std::optional(banner->text) : std::nullopt;
    }
    void persistForeverSession() const { writeConfig({{"isAwake", true}, {"remaining", -1}, {"totalDuration", 0}}); }
};

TEST_F(AppStateSession, ATimedStartHoldsSleepOffAndRestoreSleepGivesItBack) {
    startHelper();
    makeState();
    showOldBanner();

    finish(state().start(60));
    EXPECT_FALSE(state().banner.value());
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");
    EXPECT_EQ(state().sessionSnapshot.value(), (SessionSnapshot{SessionKind::timed, 60, 60}));
    EXPECT_TRUE(state().config.value().isAwake);
    EXPECT_EQ(state().statusTitle(), "Awake 01:00");
    EXPECT_TRUE(state().busy.keys().value().empty());

    showOldBanner();
    EXPECT_EQ(finish(state().restoreSleep()), RestoreSleepOutcome{});
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_EQ(state().sessionSnapshot.value(), SessionSnapshot{});
    EXPECT_FALSE(state().config.value().isAwake);
    EXPECT_EQ(bannerText(), "an older message");
}

TEST_F(AppStateSession, ARunOutSessionShowsTheBannerOnlyWhenTheHelperCouldNotGiveSleepBack) {
    startHelper();
    sessionTicks = true;
    makeState();
    finish(state().start(2));
    executor.advance(std::chrono::seconds(3));
    ASSERT_TRUE(executor.runUntil([&] { return savedConfig()["isAwake"] == false && testing::pmsetSleepDisabled() == "0"; }));
    executor.runUntilIdle();
    EXPECT_EQ(state().sessionSnapshot.value(), SessionSnapshot{});
    EXPECT_FALSE(state().banner.value());

    finish(state().start(2));
    ASSERT_EQ(testing::pmsetSleepDisabled(), "1");
    stopHelper();
    executor.advance(std::chrono::seconds(3));
    ASSERT_TRUE(executor.runUntil([&] { return state().banner.value().has_value(); }));
    EXPECT_EQ(state().banner.value()->text, kNotRestored);
    EXPECT_EQ(state().banner.value()->tone, Tone::error);
    EXPECT_EQ(state().sessionSnapshot.value(), SessionSnapshot{});
    EXPECT_FALSE(state().config.value().isAwake);
}

TEST_F(AppStateSession, AFailedStartKeepsThePreviousSessionAndShowsWhy) {
    persistForeverSession();
    makeState();

    finish(state().start(60));
    EXPECT_EQ(bannerText(), kNotRunning);
    EXPECT_EQ(state().banner.value()->tone, Tone::error);
    EXPECT_EQ(state().sessionSnapshot.value(), (SessionSnapshot{SessionKind::forever, -1, 0}));
    EXPECT_EQ(savedConfig()["remaining"], -1);

    finish(state().startForever());
    EXPECT_EQ(bannerText(), kNotRunning);

    finish(state().start(0));
    EXPECT_EQ(bannerText(), "Duration must be a positive number of seconds.");
    EXPECT_TRUE(state().sessionSnapshot.value().forever());
    EXPECT_TRUE(state().busy.keys().value().empty());
}

TEST_F(AppStateSession, RestoreSleepWithTheHelperStoppedEndsTheSessionAndReportsTheFailure) {
    persistForeverSession();
    makeState();

    const RestoreSleepOutcome outcome = finish(state().restoreSleep());
    EXPECT_EQ(outcome, (RestoreSleepOutcome{Kind::failed, kNotRestored}));
    EXPECT_EQ(bannerText(), kNotRestored);
    EXPECT_EQ(state().sessionSnapshot.value(), SessionSnapshot{});
    EXPECT_EQ(savedConfig()["isAwake"], false);
    EXPECT_TRUE(state().busy.keys().value().empty());
}

TEST_F(AppStateSession, ASecondPressWhileTheFirstWaitsDoesNothing) {
    const ScriptedHelper silent(socketPath(), {});
    helperTimeoutSeconds = 0.5;
    makeState();

    const auto first = spawn(executor, state().start(3600));
    executor.runUntilIdle();
    ASSERT_TRUE(state().busy.contains("session"));
    EXPECT_EQ(finish(state().restoreSleep()).kind, Kind::skippedBusy);
    finish(state().start(1800));
    finish(state().startForever());
    ASSERT_TRUE(executor.runUntil([&] { return first.isDone(); }, std::chrono::seconds(20)));

    EXPECT_EQ(silent.requests(), std::vector<std::string>{"DISABLE"});
    EXPECT_EQ(bannerText(), "Quorvane helper timed out.");
    EXPECT_EQ(state().sessionSnapshot.value(), SessionSnapshot{});
}

TEST_F(AppStateSession, StartsSendNothingOnceTheAppShutsDownButRestoreSleepStillRuns) {
    const ScriptedHelper silent(socketPath(), {});
    helperTimeoutSeconds = 0.5;
    makeState();
    state().shuttingDown.latchQuit();

    finish(state().start(60));
    finish(state().startForever());
    EXPECT_TRUE(silent.requests().empty());
    EXPECT_FALSE(state().banner.value());

    EXPECT_EQ(finish(state().restoreSleep()).kind, Kind::failed);
    EXPECT_EQ(silent.requests(), std::vector<std::string>{"ENABLE"});
}

TEST_F(AppStateSession, AnIdenticalSessionReportNotifiesNobody) {
    makeState();
    int snapshotNotices = 0;
    int configNotices = 0;
    const auto snapshots = state().sessionSnapshot.subscribe([&](const SessionSnapshot&) { ++snapshotNotices; });
    const auto configs = state().config.subscribe([&](const AppConfig&) { ++configNotices; });

    state().handleSessionChange(state().sessionSnapshot.value());
    EXPECT_EQ(snapshotNotices, 0);
    EXPECT_EQ(configNotices, 0);
    state().handleSessionChange({SessionKind::timed, 30, 60});
    EXPECT_EQ(snapshotNotices, 1);
}

} // namespace
} // namespace qvn
