// Start-up, the configuration mirror, the dashboard's visibility reports
// and the installed apps of the Focus tab.

#include "AppStateFixture.hpp"

#include "platform/UserNotifications.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/RecordingCommandRunner.hpp"

namespace qvn {
namespace {

using testing::FakeAppBundle;
using testing::ScriptedHelper;

// A plist fragment for FakeAppBundle; an empty string in its place gives a bundle without an
// identifier.
std::string identified(const std::string& bundleId) {
    return "<key>CFBundleIdentifier</key><string>" + bundleId + "</string>";
}

// Writes down what each step touched, in order, with the helper's requests
// taken in as they arrived.
class StepLog {
public:
    // Keeps a reference, so the helper has to be declared before the log and outlive it.
    explicit StepLog(const ScriptedHelper& helper) : helper_(helper) {}
    void note(const std::string& step) {
        // Requests that came in before this step are listed first. With "DISABLE" already taken
        // and "STATUS" new, note("power") appends "STATUS" and then "power".
        takeRequests();
        steps.push_back(step);
    }
    void takeRequests() {
        // The helper hands out its whole history. One copy serves both the loop and the count, so
        // a request arriving in between is left for the next call rather than lost.
        const std::vector<std::string> requests = helper_.requests();
        for (std::size_t index = taken_; index < requests.size(); ++index) steps.push_back(requests[index]);
        taken_ = requests.size();
    }
    std::vector<std::string> steps;

private:
    const ScriptedHelper& helper_;
    // How many of the helper's requests are already among the steps; it does not go down.
    std::size_t taken_ = 0;
};

// Notes the read when the coroutine's body runs, which is when the task is started and not when it
// is made.
class RecordingPower final : public PowerReading {
public:
    explicit RecordingPower(StepLog& log) : log_(log) {}
    Task<PowerSnapshot> snapshot() override {
        log_.note("power");
        co_return PowerSnapshot{true, 80};
    }

private:
    StepLog& log_;
};

// isClosed is const but can still write to the log, because a const method does not make the
// object behind a reference member const.
class RecordingLid final : public LidStateReading {
public:
    explicit RecordingLid(StepLog& log) : log_(log) {}
    std::optional<bool> isClosed() const override {
        log_.note("lid");
        return false;
    }

private:
    StepLog& log_;
};

class AppStateStartup : public testing::AppStateFixture {};

TEST_F(AppStateStartup, OnlyAnAppWithABundleIdentifierAsksForNotificationPermission) {
    const FakeAppBundle withIdentifier(home(), "Quorvane", identified("com.example.quorvane"));
    const FakeAppBundle withoutIdentifier(home(), "Bare", "");
    struct Case {
        const char* label;
        std::optional<std::filesystem::path> bundle;
        std::size_t requests;
    };
    // The platform's list of requests is not emptied between the cases, so its size is a running
    // total and the one case that asks has to come last.
    const std::vector<Case> cases{
        {"bare executable", std::nullopt, 0},
        {"bundle without identifier", withoutIdentifier.path(), 0},
        {"bundle with identifier", withIdentifier.path(), 1},
    };
    for (const Case& entry : cases) {
        // Set anew for each case before makeState, so that no bundle carries over from the case
        // before.
        mainBundle.reset();
        if (entry.bundle) mainBundle.emplace(*entry.bundle);
        makeState().start();
        finishAll();
        EXPECT_EQ(platform::userNotificationAuthorizationRequests().size(), entry.requests) << entry.label;
    }
    // One request asks for both kinds at once.
    EXPECT_EQ(platform::userNotificationAuthorizationRequests().front(),
              (std::vector<std::string>{"alert", "sound"}));
}

TEST_F(AppStateStartup, TheStartUpTaskRunsItsStepsInOrderAfterStartReturned) {
    // A saved endless session makes the start-up ask the helper to hold sleep off again, hence the
    // leading DISABLE below.
    writeConfig({{"isAwake", true}, {"remaining", -1}, {"totalDuration", 0}});
    // The answers come back as published values: STATUS "1" as sleep disabled, checked at the end.
    const ScriptedHelper helper(socketPath(), {{"DISABLE", "OK"}, {"STATUS", "1"}, {"LOWPOWER_STATUS", "0"}});
    StepLog log(helper);
    power = std::make_shared<RecordingPower>(log);
    appListing->apps = {RunningApp{}};
    appListing->onRead = [&] { log.note("running apps"); };
    lidState = std::make_shared<RecordingLid>(log);
    fakeFrontApps->onRead = [&] { log.note("front app"); };
    const auto runner = std::make_shared<testing::RecordingCommandRunner>();
    installerParts = HelperInstaller::Parts::system();
    // Replacing the runner keeps the sudo query from really being run and lets the test see it.
    installerParts->runner = runner;
    makeState();
    // Subscribed after construction and before start, so the steps hold the notices of the
    // start-up alone.
    const auto configs = state().session().config().subscribe([&](const AppConfig&) { log.note("config"); });

    state().start();
    // start has merely queued its work; nothing may be read or sent until the executor runs.
    EXPECT_TRUE(log.steps.empty());
    EXPECT_TRUE(helper.requests().empty());
    // The front app is read in the last step, so its first read means that the steps before it are
    // over.
    ASSERT_TRUE(executor.runUntil([&] { return fakeFrontApps->reads > 0; }));
    // Picks up requests that no noted step followed; one sent too late would show up at the end of
    // the list and fail the comparison.
    log.takeRequests();
    // "lid": the health readings; the second "config": the shutdown rule,
    // found in place, is saved; "front app": the rules tick.
    EXPECT_EQ(log.steps, (std::vector<std::string>{"DISABLE", "config", "STATUS", "LOWPOWER_STATUS", "power", "lid",
                                                   "config", "running apps", "front app"}));
    EXPECT_EQ(state().backpack().lidClosed().value(), false);
    EXPECT_EQ(state().session().helperSleepDisabled().value(), true);
    EXPECT_EQ(state().session().powerSnapshot().value(), (PowerSnapshot{true, 80}));
    // The rule check is the one command of the whole start-up.
    EXPECT_EQ(runner->lines(), std::vector<std::string>{"/usr/bin/sudo -n -l /sbin/shutdown"});
    EXPECT_TRUE(state().session().nuclearReady().value());
}

TEST_F(AppStateStartup, AStateGoneBeforeItsTasksStartAsksNothing) {
    writeConfig({{"isAwake", true}, {"remaining", -1}, {"totalDuration", 0}});
    const ScriptedHelper helper(socketPath(), {{"DISABLE", "OK"}, {"STATUS", "1"}, {"LOWPOWER_STATUS", "0"}});
    makeState();
    state().start();
    // Queues the dashboard's refresh beside the start-up task, so both find the state gone when
    // they begin.
    state().dashboard().setDashboardVisible(true);
    dropState();
    executor.runUntilIdle();
    EXPECT_TRUE(helper.requests().empty());
    EXPECT_EQ(fakePower->reads, 0);
}

TEST_F(AppStateStartup, ARefreshOfADroppedDashboardEndsWithoutReading) {
    // Spawned before the drop, it starts after it: nothing of the part may
    // be read then.
    makeState();
    state().dashboard().setDashboardVisible(true);
    state().dashboard().setVisibleTab(DashboardTab::status);
    // Waits until the refresh begun by showing the dashboard is over, so that a read counted later
    // can come from the dropped one alone.
    ASSERT_TRUE(executor.runUntil([&] { return fakePower->reads > 0 && !state().session().refreshingHelper(); }));
    finishAll();
    fakePower->reads = 0;
    spawn(executor, state().dashboard().refreshVisibleTab());
    dropState();
    finishAll();
    EXPECT_EQ(fakePower->reads, 0);
}

TEST_F(AppStateStartup, RefreshNotifiesTheConfigurationEvenWhenNothingChanged) {
    makeState();
    int configNotices = 0;
    int rulesNotices = 0;
    const auto configs = state().session().config().subscribe([&](const AppConfig&) { ++configNotices; });
    const auto rules = state().workload().rulesState().subscribe([&](const RulesState&) { ++rulesNotices; });
    // Nothing in the files changes between the calls, yet each must notify once, unlike a repeated
    // session report, which is swallowed.
    state().refresh();
    state().refresh();
    EXPECT_EQ(configNotices, 2);
    EXPECT_EQ(rulesNotices, 2);
}

TEST_F(AppStateStartup, TheVisibleTabIsRefreshedOnlyWhileTheDashboardShowsIt) {
    makeState();
    struct Case {
        const char* label;
        bool visible;
        bool occluded;
        std::optional<DashboardTab> tab;
        int powerReads;
        int appReads;
        bool coreLoadStarted;
    };
    // Status and timer read the power, workload reads the running apps, and status alone starts
    // the core load. Hidden or covered, even the status tab reads nothing.
    const std::vector<Case> cases{
        {"hidden", false, false, DashboardTab::status, 0, 0, false},
        {"occluded", true, true, DashboardTab::status, 0, 0, false},
        {"no tab reported", true, false, std::nullopt, 0, 0, false},
        {"settings", true, false, DashboardTab::settings, 0, 0, false},
        {"status", true, false, DashboardTab::status, 1, 0, true},
        {"timer", true, false, DashboardTab::timer, 1, 0, false},
        {"workload", true, false, DashboardTab::workload, 0, 1, false},
    };
    for (const Case& entry : cases) {
        makeState();
        state().dashboard().setDashboardVisible(entry.visible);
        state().dashboard().setDashboardOccluded(entry.occluded);
        if (entry.tab) state().dashboard().setVisibleTab(*entry.tab);
        // The refresh that showing the dashboard starts reads on its own.
        if (entry.visible) {
            fakePower->reads = 0;
            ASSERT_TRUE(executor.runUntil([&] { return fakePower->reads > 0; }));
        }
        finishAll();
        // Cleared after the queued work has ended, so the counts below belong to the explicit
        // refresh.
        fakePower->reads = 0;
        appListing->reads = 0;
        finish(state().dashboard().refreshVisibleTab());
        EXPECT_EQ(fakePower->reads, entry.powerReads) << entry.label;
        EXPECT_EQ(appListing->reads, entry.appReads) << entry.label;
        EXPECT_EQ(state().dashboard().coreLoad().isStarted(), entry.coreLoadStarted) << entry.label;
    }
}

TEST_F(AppStateStartup, ShowingTheDashboardTwiceStartsOneRefreshAndHidingStopsTheCoreLoad) {
    makeState();
    state().dashboard().setDashboardVisible(true);
    // Reporting the same visibility again must not start a second refresh; the read counts of 1
    // below prove it.
    state().dashboard().setDashboardVisible(true);
    // A first power read alone is not the end: the helper part of the refresh may still be
    // running.
    ASSERT_TRUE(executor.runUntil([&] { return fakePower->reads > 0 && !state().session().refreshingHelper(); }));
    finishAll();
    EXPECT_EQ(appListing->reads, 1);
    EXPECT_EQ(fakePower->reads, 1);
    // No helper serves the socket in this test, so the refresh leaves an error behind.
    EXPECT_TRUE(state().session().helperError().value());

    state().dashboard().setVisibleTab(DashboardTab::status);
    finish(state().dashboard().refreshVisibleTab());
    ASSERT_TRUE(state().dashboard().coreLoad().isStarted());
    // Covering the window stops the sampling just as hiding it does, though the dashboard still
    // counts as visible.
    state().dashboard().setDashboardOccluded(true);
    EXPECT_FALSE(state().dashboard().coreLoad().isStarted());
    state().dashboard().setDashboardOccluded(false);
    // The refresh starts the core load again, so that hiding has something to stop.
    finish(state().dashboard().refreshVisibleTab());
    ASSERT_TRUE(state().dashboard().coreLoad().isStarted());
    state().dashboard().setDashboardVisible(false);
    EXPECT_FALSE(state().dashboard().coreLoad().isStarted());
    EXPECT_FALSE(state().dashboard().dashboardVisible().value());
}

TEST_F(AppStateStartup, FocusAppsScanOnceThenComeFromTheListOrTheCache) {
    const FakeAppBundle editor(root() / "Applications", "Editor", identified("com.example.editor"));
    // Lies under System/Applications, which is what makes it a system app and not eligible for the
    // vault.
    const FakeAppBundle clock(root() / "System/Applications", "Clock", identified("com.example.clock"));
    makeState();
    FocusControl& focus = state().focusControl();
    // Fills the cache and leaves the published list empty.
    finish(focus.installedApps().refresh());  // a scan the list has not taken yet

    // Added after the scan, so the list's size tells a cached result (2) from a fresh one (3).
    const FakeAppBundle viewer(root() / "Applications", "Viewer", identified("com.example.viewer"));
    finish(focus.refreshFocusApps(false));
    ASSERT_EQ(focus.installedFocusApps().value().size(), 2u) << "the cached scan, not a new one";
    EXPECT_EQ(focus.focusVaultEligibility().value(),
              (std::map<std::string, VaultEligibility>{{"com.example.editor", VaultEligibility::eligible},
                                                       {"com.example.clock", VaultEligibility::systemApp}}));
    finish(focus.refreshFocusApps(false));
    EXPECT_EQ(focus.installedFocusApps().value().size(), 2u) << "a filled list stays";
    // True forces a new scan even though the list is filled.
    finish(focus.refreshFocusApps(true));
    EXPECT_EQ(focus.installedFocusApps().value().size(), 3u);
    EXPECT_EQ(focus.focusVaultEligibility().value().size(), 3u);

    // A vault change rescans on a later turn.
    const FakeAppBundle reader(root() / "Applications", "Reader", identified("com.example.reader"));
    focus.focus().onVaultChanged();
    // Still the old list: the callback returns before the scan has run.
    EXPECT_EQ(focus.installedFocusApps().value().size(), 3u);
    ASSERT_TRUE(executor.runUntil([&] { return focus.installedFocusApps().value().size() == 4; }));
    EXPECT_TRUE(focus.focusVaultEligibility().value().contains("com.example.reader"));
}

} // namespace
} // namespace qvn
