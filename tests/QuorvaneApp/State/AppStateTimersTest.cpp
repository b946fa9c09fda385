// The parts' timers and the dashboard's tab activity, on virtual time.

#include "AppStateFixture.hpp"

#include "QVNCore/Services/WorkspaceFrontApps.hpp"
#include "support/FakeAppBundle.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using testing::AppStateFixture;
using testing::PolicyRun;
using testing::ScriptedHelper;

constexpr pid_t kChatPid = 4242;

// The tests that set a rule key it by this one app's bundle identifier, and a recorded policy run
// must then name the app's pid. The front app watcher test swaps in a listing of its own, because
// it needs real pids.
class AppStateTimers : public AppStateFixture {
protected:
    void SetUp() override {
        AppStateFixture::SetUp();
        appListing->apps = {RunningApp{"com.example.chat", "Chat", kChatPid, "/Applications/Chat.app"}};
    }
    // The rule is set with an empty pid list, so the pid in a later policy run has to come from
    // the app listing. The set is finished before refresh(), so that the refresh already sees the
    // rule.
    void addRule(RuleMode mode) {
        finish(state().workload().rules().set("com.example.chat", "Chat", mode, std::vector<pid_t>{}));
        state().refresh();
    }
    // The dashboard shown on `tab`, its first activity settled.
    void showTab(DashboardTab tab) {
        // A tab's activity starts only after a short delay, which the 100 ms of virtual time
        // outlasts. Waiting for the helper refresh and finishing the rest lets a test take its
        // baseline counts right after this call. A failed ASSERT_TRUE returns from this function
        // only, not from the test that called it.
        state().dashboard().setDashboardVisible(true);
        state().dashboard().setVisibleTab(tab);
        executor.advance(100ms);
        ASSERT_TRUE(executor.runUntil([&] { return !state().session().refreshingHelper(); }));
        finishAll();
    }
};

TEST_F(AppStateTimers, TheCountdownMirrorRunsExactlyWhileTheSessionIsTimed) {
    const ScriptedHelper helper(socketPath(), {{"DISABLE", "OK"}, {"ENABLE", "OK"}});
    sessionTicks = true;
    makeState();
    SessionControl& session = state().session();
    finish(session.start(1800));
    EXPECT_TRUE(state().dashboard().hasUITimer());
    // Only a drop in the mirrored value is checked, not an exact number of seconds, so the test
    // doesn't depend on how many ticks fall into the 3 s.
    const std::int64_t before = session.snapshot().value().remaining;
    executor.advance(3s);
    finishAll();
    EXPECT_LT(session.snapshot().value().remaining, before);
    EXPECT_TRUE(state().dashboard().hasUITimer());

    finish(session.restoreSleep());
    EXPECT_FALSE(state().dashboard().hasUITimer()) << "Restore Sleep";

    // Here the session ends by itself: 2 s of session against 3 s of virtual time. The session
    // turns inactive first, and the countdown timer gets one more second to notice before it must
    // be gone.
    finish(session.start(2));
    ASSERT_TRUE(state().dashboard().hasUITimer());
    executor.advance(3s);
    ASSERT_TRUE(executor.runUntil([&] { return !session.snapshot().value().isActive(); }));
    executor.advance(1s);
    EXPECT_FALSE(state().dashboard().hasUITimer()) << "expiry";

    // A session without an end has nothing to count down, so starting one must not bring the timer
    // back.
    finish(session.startForever());
    EXPECT_TRUE(session.snapshot().value().forever());
    executor.advance(2s);
    EXPECT_FALSE(state().dashboard().hasUITimer()) << "forever";
}

TEST_F(AppStateTimers, TheRulesTimerTicksOnlyWhatNeedsIt) {
    makeState();
    state().startTimers();
    executor.advance(10s);
    finishAll();
    // Reads of the front app stand in for rule ticks here: a count of zero after 10 s means that
    // the running timer found nothing to do.
    EXPECT_EQ(fakeFrontApps->reads, 0) << "no rule, nothing controlled: no tick";
    EXPECT_TRUE(taskpolicy->runs.empty());

    addRule(RuleMode::eco);
    EXPECT_TRUE(state().focusControl().isWatching());
    // Taken after the rule is added, so a read made by addRule() itself cannot pass for a tick.
    const int readsBefore = fakeFrontApps->reads;
    executor.advance(WorkloadControl::kRulesInterval);
    ASSERT_TRUE(executor.runUntil([&] { return !taskpolicy->runs.empty(); }));
    finishAll();
    EXPECT_GT(fakeFrontApps->reads, readsBefore);
    EXPECT_EQ(taskpolicy->runs, (std::vector<PolicyRun>{{RuleMode::eco, kChatPid}}));
    EXPECT_EQ(state().workload().rulesState().value().activeCount(), 1);
    EXPECT_EQ(state().workload().rules().controlled().size(), 1U);

    // Changing the pid from 4242 to 4243 gives the eco rule a process it has not yet handled. A
    // count that stays at 1 therefore shows that the latched quit held the tick back, and not that
    // there was no work left.
    state().context().shuttingDown().latchQuit();
    appListing->apps[0].pid = kChatPid + 1;
    executor.advance(20s);
    finishAll();
    EXPECT_EQ(taskpolicy->runs.size(), 1U) << "the gate is closed";
}

TEST_F(AppStateTimers, TheHealthTickReadsInOrderAndWithoutASensorKeepsNoTemperature) {
    const ScriptedHelper helper(socketPath(), {{"STATUS", "1"}, {"LOWPOWER_STATUS", "0"}});
    makeState();
    // The three subscriptions write to one list, so its order is the order in which the values
    // were published. The lid is recorded too: a lid change ahead of the others would push them
    // out of the first two places.
    std::vector<std::string> steps;
    const auto power = state().session().powerSnapshot().subscribe([&](const auto&) { steps.push_back("power"); });
    const auto flags =
        state().session().helperSleepDisabled().subscribe([&](const auto&) { steps.push_back("helper"); });
    const auto lid = state().backpack().lidClosed().subscribe([&](const auto&) { steps.push_back("lid"); });
    state().startTimers();
    for (int tick = 0; tick < 2; ++tick) {
        executor.advance(AppState::kHealthInterval);
        // Each tick reads the power state exactly once: the wait ends at 1 read in the first round
        // and at 2 in the second.
        ASSERT_TRUE(executor.runUntil([&] { return fakePower->reads == tick + 1; }));
        finishAll();
        EXPECT_FALSE(state().backpack().temperatureC().value());
    }
    // Two ticks open the sensor once, although neither got a temperature: a missing sensor is not
    // looked for again on the next tick.
    EXPECT_EQ(sensorOpenings, 1);
    ASSERT_GE(steps.size(), 2U);
    EXPECT_EQ(steps[0], "helper");
    EXPECT_EQ(steps[1], "power");
}

TEST_F(AppStateTimers, QuickTabSwitchesStartOnlyTheLastTabsActivity) {
    makeState();
    showTab(DashboardTab::settings);
    const int appReads = appListing->reads;
    const int powerReads = fakePower->reads;
    DashboardActivity& dashboard = state().dashboard();

    // The Workload tab is left after 40 ms, before its delay is over. The next 100 ms reach 140 ms
    // after the first switch, long enough for its activity to have shown up if the second switch
    // had not cancelled it. The Timer tab's own activity accounts for the single new power read.
    dashboard.setVisibleTab(DashboardTab::workload);
    executor.advance(40ms);
    dashboard.setVisibleTab(DashboardTab::timer);
    executor.advance(100ms);
    finishAll();
    EXPECT_FALSE(state().workload().hasMemoryTimer());
    EXPECT_EQ(appListing->reads, appReads) << "the Workload tab's activity never ran";
    EXPECT_EQ(fakePower->reads, powerReads + 1);

    dashboard.setVisibleTab(DashboardTab::timer);
    executor.advance(100ms);
    finishAll();
    EXPECT_EQ(fakePower->reads, powerReads + 1) << "the same tab again starts nothing";

    // The core load sampler belongs to the Status tab alone, so it must be running after the
    // switch there and stopped once Focus has replaced it.
    dashboard.setVisibleTab(DashboardTab::status);
    executor.advance(100ms);
    EXPECT_TRUE(dashboard.coreLoad().isStarted());
    dashboard.setVisibleTab(DashboardTab::focus);
    executor.advance(100ms);
    EXPECT_FALSE(dashboard.coreLoad().isStarted()) << "leaving Status";
}

TEST_F(AppStateTimers, CoveringOrHidingTheDashboardStopsItsTimers) {
    makeState();
    showTab(DashboardTab::workload);
    DashboardActivity& dashboard = state().dashboard();
    ASSERT_TRUE(state().workload().hasMemoryTimer());
    int samples = 0;
    const auto counting = state().workload().memory().subscribe([&](const auto&) { ++samples; });

    // The refresh is spawned while the dashboard is still visible and awaited only after it is
    // covered. The zero count below thus covers both this pending refresh and the stopped timer.
    const auto due = spawn(executor, state().workload().refreshMemory(false));
    dashboard.setDashboardOccluded(true);
    EXPECT_FALSE(state().workload().hasMemoryTimer());
    ASSERT_TRUE(executor.runUntil([&] { return due.isDone(); }));
    executor.advance(30s);
    finishAll();
    EXPECT_EQ(samples, 0) << "a covered dashboard samples nothing";

    // Uncovering restarts the timer at once, without a new tab switch, and a fresh sample follows.
    dashboard.setDashboardOccluded(false);
    EXPECT_TRUE(state().workload().hasMemoryTimer());
    ASSERT_TRUE(executor.runUntil([&] { return samples == 1; }, 20s));

    dashboard.setVisibleTab(DashboardTab::status);
    executor.advance(100ms);
    ASSERT_TRUE(dashboard.coreLoad().isStarted());
    dashboard.setDashboardVisible(false);
    EXPECT_FALSE(dashboard.coreLoad().isStarted());
    EXPECT_FALSE(state().workload().hasMemoryTimer());
}

TEST_F(AppStateTimers, AMemoryRefreshPrunesTheIceOnlyWhileTheFrostEffectIsOn) {
    makeState();
    WorkloadControl& workload = state().workload();
    finish(workload.refreshMemory(false));
    EXPECT_FALSE(workload.memory().value()) << "the dashboard is closed";
    SampledApp chat;
    // The unique suffix keeps this name from matching an app in the sample, which is what makes
    // its ice fit for pruning at the end.
    chat.name = "Chat-" + testing::uniqueSuffix();
    workload.frost().show(chat);

    state().session().setFrostEffect(FrostEffect::off);
    // This refresh does take a sample, yet the group stays: with the effect off, pruning is
    // skipped even for a name the sample lacks.
    finish(workload.refreshMemory(true));
    EXPECT_TRUE(workload.memory().value()) << "forced, it samples with the dashboard closed";
    EXPECT_EQ(workload.frost().groupNames(), std::vector<std::string>{chat.name});

    state().session().setFrostEffect(FrostEffect::frost);
    finish(workload.refreshMemory(true));
    EXPECT_TRUE(workload.frost().groupNames().empty()) << "no frozen app of that name in the sample";
}

TEST_F(AppStateTimers, TheFrontAppWatcherTicksTheRulesOnAChangeAndStopsWithoutRules) {
    const std::string suffix = testing::uniqueSuffix();
    const testing::FakeAppBundle chatBundle(home(), "Chat" + suffix,
                                            testing::plistText("CFBundleIdentifier", "com.example.chat"));
    const testing::FakeAppBundle otherBundle(home(), "Other" + suffix,
                                             testing::plistText("CFBundleIdentifier", "com.example.other"));
    const auto chat = chatBundle.launch();
    const auto other = otherBundle.launch();
    // The watcher reports a known app giving way, so one is in front first.
    writeRootFile("var/workspace.json", R"({"frontmost": )" + std::to_string(other->pid()) + "}");
    appListing->apps = {RunningApp{"com.example.chat", "Chat", chat->pid(), chatBundle.path().string()}};
    frontApps = std::make_shared<WorkspaceFrontApps>(executor);
    makeState();
    addRule(RuleMode::automatic);
    ASSERT_TRUE(state().focusControl().isWatching());
    // The tick is run by hand and startTimers() is not called in this test, so the later change to
    // full must come from the watcher. With Other in front, the automatic rule puts Chat on eco.
    finish(state().workload().tickRules());
    ASSERT_EQ(taskpolicy->runs.back(), (PolicyRun{RuleMode::eco, chat->pid()}));

    writeRootFile("var/workspace.json", R"({"frontmost": )" + std::to_string(chat->pid()) + "}");
    executor.advance(FocusControl::kWatcherPollInterval);
    ASSERT_TRUE(executor.runUntil([&] { return taskpolicy->runs.back().mode == RuleMode::full; }));
    EXPECT_EQ(taskpolicy->runs.back(), (PolicyRun{RuleMode::full, chat->pid()}));

    // Removing the rule is followed by one more tick, after which Chat is no longer controlled and
    // the watcher has no reason to poll.
    finish(state().workload().rules().remove("com.example.chat", std::nullopt));
    finish(state().workload().tickRules());
    EXPECT_TRUE(state().workload().rules().controlled().empty());
    EXPECT_FALSE(state().focusControl().isWatching());
}

TEST_F(AppStateTimers, ATimerOfADroppedStateDoesNothing) {
    const ScriptedHelper helper(socketPath(), {{"STATUS", "1"}, {"LOWPOWER_STATUS", "0"}});
    makeState();
    addRule(RuleMode::eco);
    state().startTimers();
    state().backpack().startBackpackTimer();
    showTab(DashboardTab::workload);
    finishAll();
    // The baselines are taken once all started work has finished, so nothing still pending can
    // raise them later. They live in the helper and the fakes, which can still be read after the
    // state is dropped.
    const std::size_t requests = helper.requests().size();
    const std::size_t runs = taskpolicy->runs.size();
    const int powerReads = fakePower->reads;
    // The state goes away with its rules, health, backpack and memory timers started. Virtual time
    // then runs on for 30 s, so a callback that outlived its owner would show up as a new request,
    // policy run or power read.
    dropState();
    executor.advance(30s);
    finishAll();
    EXPECT_EQ(helper.requests().size(), requests);
    EXPECT_EQ(taskpolicy->runs.size(), runs);
    EXPECT_EQ(fakePower->reads, powerReads);
}

} // namespace
} // namespace qvn
