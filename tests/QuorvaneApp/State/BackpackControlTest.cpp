// The Backpack controller over the session and workload parts, with the
// real policy and rules store (taskpolicy written down), a scripted sampler
// whose pauses and resumes the test controls, scripted temperature and lid,
// and the notification stand-in of the test's root. One case runs the real
// sampler on an app the test started.

#include "AppStateFixture.hpp"
#include "WorkloadAloneAbove.hpp"

#include "QuorvaneApp/State/BackpackInputs.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/KeepAwake/IOPMLidState.hpp"
#include "QVNCore/Workload/ProcessInfoThermalState.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/OwnProcesses.hpp"
#include "support/ProcessWait.hpp"

#include <csignal>
#include <set>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using testing::PolicyRun;

// The bundle identifier is derived from the name, so "Render" becomes com.example.Render, the form
// in which the whitelist case names it. The default of 100 MB is small enough for the app to be
// paused.
SampledApp app(std::string name, double cpu, std::vector<pid_t> pids, std::int64_t memMB = 100) {
    SampledApp sampled;
    sampled.name = std::move(name);
    sampled.bundleId = "com.example." + sampled.name;
    sampled.kind = "app";
    sampled.cpu = cpu;
    sampled.memMB = memMB;
    sampled.pids = std::move(pids);
    return sampled;
}

// Samples `apps`, marked frozen while paused; a freeze waits `freezeDelay`
// on the executor's clock first, and a thaw of a name in failingThaws
// fails.
class ScriptedFreezer final : public AppFreezing {
public:
    explicit ScriptedFreezer(Executor& executor) : executor_(executor) {}
    // Works on a copy of `apps` and sets `frozen` afresh from `paused`, so a pause or resume shows
    // up in the next sample without the test editing its apps. The counter rises first, so a count
    // of zero shows that a tick stopped before sampling.
    Task<SampleSnapshot> snapshot() override {
        ++samples;
        if (onSample) onSample();
        SampleSnapshot sample;
        sample.apps = apps;
        for (SampledApp& each : sample.apps.edit()) each.frozen = paused.contains(each.name);
        co_return sample;
    }
    Task<std::vector<std::string>> frozenNames() override {
        co_return std::vector<std::string>(paused.begin(), paused.end());
    }
    // The name enters `paused` after the delay, while `freezing` is true during the wait. A test
    // can thus switch the mode off between the request and its effect. With a zero delay nothing
    // is awaited, and the pause completes without moving the clock.
    Task<FreezeOutcome> freeze(SampledApp target) override {
        freezing = true;
        if (freezeDelay > Duration::zero()) co_await sleepFor(executor_, freezeDelay);
        freezing = false;
        paused.insert(target.name);
        co_return FreezeOutcome{true, 1, std::nullopt};
    }
    // Records the attempt before looking at failingThaws, so `thaws` lists failed tries too. A
    // failed name stays in `paused`, and the next sample still reports that app as frozen. The
    // list of apps passed along is ignored.
    Task<FreezeOutcome> thaw(std::string name, std::optional<std::vector<SampledApp>>) override {
        thaws.push_back(name);
        if (failingThaws.contains(name)) co_return FreezeOutcome{false, 0, "still stopped"};
        paused.erase(name);
        co_return FreezeOutcome{true, 1, std::nullopt};
    }

    std::vector<SampledApp> apps;
    // Ordered by name, which fixes the order frozenNames() reports: Encode comes before Render.
    std::set<std::string> paused;
    std::set<std::string> failingThaws;
    std::vector<std::string> thaws;
    Duration freezeDelay = Duration::zero();
    bool freezing = false;
    int samples = 0;
    std::function<void()> onSample;

private:
    Executor& executor_;
};

// Shares its value with the test, so a temperature written after make() reaches a sensor that is
// already open. An empty optional stands for a sensor without a reading.
struct ScriptedTemperature final : TemperatureReading {
    explicit ScriptedTemperature(std::shared_ptr<std::optional<double>> value) : value(std::move(value)) {}
    std::optional<double> celsius() const override { return *value; }
    std::shared_ptr<std::optional<double>> value;
};

// Gives no figure for the host, so the load of the machine running the tests cannot enter the
// result.
struct NoBusyFraction final : SystemLoadReading {
    std::optional<double> busyFraction() override { return std::nullopt; }
};

// Holds a controller built on the fixture's session and clock, with its inputs behind shared
// pointers. A case sets the inputs, calls make(), and then alternates between moving the clock and
// calling tick(). Inputs that replace a whole part, such as samplerListing, thermalState and
// lidState, must be set before make(), because the environment is put together there.
class BackpackControlTest : public testing::AppStateFixture {
protected:
    void SetUp() override {
        AppStateFixture::SetUp();
        bundle_ = std::make_unique<testing::FakeAppBundle>(
            home(), "Quorvane", testing::plistText("CFBundleIdentifier", "com.qvn.Quorvane"));
        mainBundle = MainBundle(bundle_->path());
        lidState = lid;
    }
    // Takes the parts down in the reverse of the order make() builds them: above_ has a callback
    // that reads backpack_, and backpack_ was built from *workload_. The base fixture follows
    // last, since the session belongs to it.
    void TearDown() override {
        above_.reset();
        backpack_.reset();
        workload_.reset();
        AppStateFixture::TearDown();
    }

    // Backpack Mode on at 80 °C, lowering and pausing, with `members`
    // changing the defaults.
    BackpackControl& make(nlohmann::json members = nlohmann::json::object()) {
        nlohmann::json backpack = {{"enabled", true}, {"temperatureThreshold", 80}, {"freezeApps", true}};
        // Replaces top-level members and keeps the rest: {"enabled": false} still leaves the
        // threshold at 80 and freezeApps on.
        backpack.update(members);
        writeConfig({{"backpack", backpack}});
        // A case may call make() more than once, as the cooling loop does, so the parts built on
        // the previous session go before makeSession() is called again.
        above_.reset();
        backpack_.reset();
        workload_.reset();
        makeSession();
        // A local copy, so the replacements below apply to this controller alone. The `this->` is
        // needed because the new variable already hides the method of the same name inside its own
        // initializer.
        AppEnvironment environment = this->environment();
        // With a listing, the environment's own freezer stays in place and just its view of the
        // processes is narrowed. Without one, the scripted freezer takes over and no process is
        // touched.
        if (samplerListing) {
            environment.samplerReaders.listing = samplerListing;
        } else {
            environment.backpackFreezer = freezer;
        }
        if (thermalState) environment.thermalState = thermalState;
        environment.systemLoad = std::make_shared<NoBusyFraction>();
        environment.openTemperatureSensor = [this] { return std::make_unique<ScriptedTemperature>(temperature); };
        workload_ = std::make_unique<WorkloadControl>(context(), session(), environment.workloadUses());
        backpack_ = std::make_unique<BackpackControl>(context(), session(), *workload_, environment.backpackUses());
        above_ = std::make_unique<testing::WorkloadAloneAbove>(context(), *workload_);
        // Reads the paused apps from backpack_ at the moment of the call, not a copy made here.
        // This is why above_ has to be reset before backpack_.
        above_->paused = [this] { return backpack_->backpackFrozen(); };
        return *backpack_;
    }
    BackpackControl& backpack() { return *backpack_; }
    WorkloadControl& workload() { return *workload_; }
    const BackpackStatus& status() { return backpack_->backpackStatus().value(); }

    // Drives one tick to its end by hand, without the timer. It does not move the clock, so a case
    // that needs time to pass calls executor.advance() itself.
    void tick() { finish(backpack().backpackTick()); }
    // Edits a copy of the current settings, so the members make() wrote are kept. It goes through
    // the session and not through the controller's setBackpack(), which leaves the timer and the
    // next tick to the test.
    void setEnabled(bool enabled) {
        BackpackSettings settings = session().config().value().backpack;
        settings.enabled = enabled;
        session().setBackpack(settings);
    }
    static std::vector<platform::NotificationRequest> notices() { return platform::deliveredUserNotifications(); }

    std::shared_ptr<ScriptedFreezer> freezer = std::make_shared<ScriptedFreezer>(executor);
    // Starts well below the threshold of 80, so a case has to raise it before the controller acts.
    std::shared_ptr<std::optional<double>> temperature = std::make_shared<std::optional<double>>(40.0);
    // Starts closed, the state in which the hot cases expect action; an open lid ends it with the
    // reason "Lid open".
    std::shared_ptr<FixedLidState> lid = std::make_shared<FixedLidState>(true);
    // The system's thermal state when set, else the fixture's fixed one.
    std::shared_ptr<ThermalStateProviding> thermalState;
    // The real sampler over this listing, when set.
    std::shared_ptr<const ProcessListing> samplerListing;

private:
    std::unique_ptr<testing::FakeAppBundle> bundle_;
    std::unique_ptr<WorkloadControl> workload_;
    std::unique_ptr<BackpackControl> backpack_;
    std::unique_ptr<testing::WorkloadAloneAbove> above_;
};

// Render's load of 90 does not trigger anything by itself at 40 °C against a threshold of 80. The
// tick still samples and publishes its readings, so the status has a reason and a sample but no
// last action.
TEST_F(BackpackControlTest, ACoolIdleMacPublishesTheReasonAndNothingElse) {
    make();
    freezer->apps = {app("Render", 90, {900001})};
    tick();
    EXPECT_TRUE(status().enabled);
    EXPECT_FALSE(status().active);
    EXPECT_EQ(status().reason, "40°C / 80°C");
    EXPECT_FALSE(status().lastAction);
    EXPECT_TRUE(status().hasSample);
    EXPECT_EQ(status().temperatureC, 40.0);
    EXPECT_EQ(status().lidClosed, true);
    EXPECT_TRUE(taskpolicy->runs.empty());
    EXPECT_TRUE(notices().empty());
}

// Render is paused and lowered; Archive is too large to pause, so it is
// only lowered.
TEST_F(BackpackControlTest, ActingTicksNotifyAtMostOnceInFiveMinutes) {
    make();
    freezer->apps = {app("Render", 90, {900001, 900002}), app("Archive", 50, {900003}, 4096)};
    *temperature = 85.0;
    tick();
    // Policy is applied per process: Render's two pids and Archive's one give three runs.
    EXPECT_EQ(taskpolicy->runs, (std::vector<PolicyRun>{{RuleMode::eco, 900001}, {RuleMode::eco, 900002},
                                                        {RuleMode::eco, 900003}}));
    EXPECT_EQ(freezer->paused, std::set<std::string>{"Render"});
    EXPECT_EQ(workload().frost().groupNames(), std::vector<std::string>{"Render"});
    ASSERT_EQ(notices().size(), 1U);
    EXPECT_EQ(notices()[0].title, "🎒 Backpack Mode active");
    // The text counts apps, not processes: three pids were lowered, but they belong to two apps.
    EXPECT_EQ(notices()[0].body, "85°C / 80°C. Lowered priority for 2 app(s) and paused 1.");
    EXPECT_TRUE(status().active);
    EXPECT_EQ(status().frozenNames, std::vector<std::string>{"Render"});
    EXPECT_TRUE(status().lastAction);

    // Render is paused now and gets no further run, so Archive's single pid takes the total from
    // three to four. Five seconds after the first notice, the second action stays silent.
    executor.advance(5s);
    tick();
    EXPECT_EQ(taskpolicy->runs.size(), 4U) << "Archive is lowered again";
    EXPECT_EQ(notices().size(), 1U);

    // 5 s + 295 s is exactly 300 s since the first notice, so the limit itself already allows the
    // next one. Nothing new is paused in this tick, and the text drops that part.
    executor.advance(295s);
    tick();
    ASSERT_EQ(notices().size(), 2U);
    EXPECT_EQ(notices()[1].body, "85°C / 80°C. Lowered priority for 1 app(s).");
}

TEST_F(BackpackControlTest, ATriggerWithNothingToDoPostsNothing) {
    // The whitelist holds bundle identifiers, here the one app() builds for Render. The trigger
    // alone makes the status active; without an app to act on there is no last action and no
    // notice.
    make({{"whitelist", {"com.example.Render"}}});
    freezer->apps = {app("Render", 90, {900001})};
    *temperature = 85.0;
    tick();
    EXPECT_TRUE(status().active);
    EXPECT_FALSE(status().lastAction);
    EXPECT_TRUE(taskpolicy->runs.empty());
    EXPECT_TRUE(notices().empty());
}

class BackpackRestoreSleep : public BackpackControlTest {
protected:
    // Hot enough to give sleep back, with nothing to lower or pause.
    void makeCritical() {
        // With lowering and pausing off, giving sleep back is the one action left, so lastAction
        // tells directly whether it succeeded. 95 °C is 15 above the threshold make() sets.
        make({{"lowerPriority", false}, {"freezeApps", false}});
        *temperature = 95.0;
    }
};

// The heat makes the status active, but with no session there is no sleep to give back, and the
// tick reports neither success nor failure.
TEST_F(BackpackRestoreSleep, WithoutASessionTheCommandIsIgnored) {
    makeCritical();
    tick();
    EXPECT_TRUE(status().active);
    EXPECT_FALSE(status().lastAction);
    EXPECT_TRUE(notices().empty());
}

TEST_F(BackpackRestoreSleep, AForeverSessionGivesSleepBackAndSaysSo) {
    startHelper();
    makeCritical();
    finish(session().startForever());
    // Establishes that the session really disabled sleep; otherwise the "0" after the tick would
    // prove nothing.
    ASSERT_EQ(testing::pmsetSleepDisabled(), "1");
    tick();
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_FALSE(session().snapshot().value().isActive());
    // Two notices come from one tick, in this order: first what happened to sleep, then the
    // general notice that the mode acted.
    ASSERT_EQ(notices().size(), 2U);
    EXPECT_EQ(notices()[0].title, "🎒 Backpack Mode restored sleep");
    EXPECT_EQ(notices()[0].body, "The Mac was critically hot while closed. Sleep is back on so it can cool safely.");
    EXPECT_EQ(notices()[1].title, "🎒 Backpack Mode active");
    EXPECT_TRUE(status().lastAction);
}

TEST_F(BackpackRestoreSleep, AFailureIsReportedAsSuchAndNotCounted) {
    startHelper();
    makeCritical();
    finish(session().startForever());
    // The helper goes away after the session has started, so sleep is off and the request to
    // restore it fails. The failure yields one notice with the banner's text, and no "active"
    // notice, because a failed restore does not count as an action.
    stopHelper();
    tick();
    ASSERT_EQ(notices().size(), 1U);
    EXPECT_EQ(notices()[0].title, "🎒 Backpack Mode could not restore sleep");
    ASSERT_TRUE(context().banner().value());
    EXPECT_EQ(notices()[0].body, context().banner().value()->text);
    EXPECT_FALSE(status().lastAction);
}

TEST_F(BackpackRestoreSleep, WhileAnotherSessionActionRunsTheNextTickAsksAgain) {
    startHelper();
    makeCritical();
    finish(session().startForever());
    {
        // Takes the same "session" key a running session action would hold, until the end of this
        // block. The tick then finds it taken and gives up quietly: no failure notice and no last
        // action, so the next tick is free to ask again.
        const auto held = context().busy().tryHold("session");
        ASSERT_TRUE(held);
        tick();
        EXPECT_TRUE(notices().empty());
        EXPECT_EQ(testing::pmsetSleepDisabled(), "1");
        EXPECT_FALSE(status().lastAction);
    }
    executor.advance(5s);
    tick();
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    ASSERT_FALSE(notices().empty());
    EXPECT_EQ(notices()[0].title, "🎒 Backpack Mode restored sleep");
}

// Two apps paused and lowered while hot; then the Mac cools down.
class BackpackCooling : public BackpackControlTest {
protected:
    // Stops at 70 °C without a further tick, so the caller can still choose the lid, the failures
    // and the clock before the cooling tick. A failed ASSERT in here leaves this helper, not the
    // test that called it.
    void pauseTwo() {
        make();
        // Closes the lid again, since an earlier round of a loop may have left it open or unknown.
        lid->value = true;
        freezer->apps = {app("Render", 90, {900001}), app("Encode", 60, {900002})};
        *temperature = 85.0;
        tick();
        ASSERT_EQ(freezer->paused, (std::set<std::string>{"Encode", "Render"}));
        ASSERT_EQ(workload().frost().groupNames().size(), 2U);
        *temperature = 70.0;
    }
};

TEST_F(BackpackCooling, EverythingIsGivenBackWithTheLidsReason) {
    // An unknown lid is treated like a closed one, so the cooling is given as the reason. Only a
    // lid known to be open gives "Lid open", although the temperature is 70 °C in all three
    // rounds.
    for (const auto& [lidClosed, reason] : {std::pair{std::optional<bool>(true), "Cooled down"},
                                            std::pair{std::optional<bool>(), "Cooled down"},
                                            std::pair{std::optional<bool>(false), "Lid open"}}) {
        SCOPED_TRACE(reason);
        pauseTwo();
        lid->value = lidClosed;
        // Drops the eco runs from pauseTwo(), so that the comparison below sees just the runs that
        // give the priority back.
        taskpolicy->runs.clear();
        executor.advance(5s);
        tick();
        EXPECT_TRUE(freezer->paused.empty());
        EXPECT_TRUE(workload().frost().groupNames().empty());
        EXPECT_EQ(taskpolicy->runs, (std::vector<PolicyRun>{{RuleMode::full, 900001}, {RuleMode::full, 900002}}));
        EXPECT_FALSE(status().active);
        EXPECT_EQ(status().reason, reason);
        EXPECT_TRUE(status().lastAction);
        EXPECT_TRUE(backpack().backpackFrozen().empty());
        EXPECT_TRUE(backpack().backpackBiasedPids().empty());
    }
}

TEST_F(BackpackCooling, AnAppThatDoesNotResumeStaysPausedAndIsTriedAgain) {
    pauseTwo();
    // Encode resumes and Render does not, so the controller must let go of one and keep the other
    // on its books. It stays active with one app counted in the reason.
    freezer->failingThaws = {"Render"};
    executor.advance(5s);
    tick();
    EXPECT_TRUE(status().active);
    EXPECT_EQ(status().reason, "Cooling — 1 app(s) still paused");
    EXPECT_EQ(status().frozenNames, std::vector<std::string>{"Render"});
    EXPECT_EQ(workload().frost().groupNames(), std::vector<std::string>{"Render"});

    freezer->failingThaws.clear();
    executor.advance(5s);
    tick();
    // The first cooling tick tries both, in name order, and Render fails. The second tries Render
    // alone, because Encode was already released.
    EXPECT_EQ(freezer->thaws, (std::vector<std::string>{"Encode", "Render", "Render"}));
    EXPECT_FALSE(status().active);
    EXPECT_EQ(status().reason, "Cooled down");
}

TEST_F(BackpackControlTest, ATickDueWhileShuttingDownDoesNothing) {
    make();
    *temperature = 85.0;
    freezer->apps = {app("Render", 90, {900001})};
    // Held until the end of the case. The tick must return before it samples, and the status
    // remains the default one, which shows that nothing was published either.
    const auto closed = context().shuttingDown().hold();
    tick();
    EXPECT_EQ(freezer->samples, 0);
    EXPECT_EQ(status(), BackpackStatus{});
}

TEST_F(BackpackControlTest, SwitchedOffWithNothingToUndoItPublishesTheOffStatusWithoutSampling) {
    thermal->level = ThermalLevel::fair;
    make({{"enabled", false}});
    lid->value = false;
    tick();
    EXPECT_EQ(freezer->samples, 0);
    EXPECT_TRUE(taskpolicy->runs.empty());
    // The off status is the default one plus the two readings that need no sample, the thermal
    // level and the lid. Any leftover from an enabled mode would break the equality.
    BackpackStatus off;
    off.thermal = ThermalLevel::fair;
    off.lidClosed = false;
    EXPECT_EQ(status(), off);
}

TEST_F(BackpackControlTest, SwitchedOffWhileAFreezeWaitsNothingStaysPaused) {
    make();
    freezer->apps = {app("Render", 90, {900001})};
    freezer->freezeDelay = 10s;
    *temperature = 85.0;
    // Spawned and not finished, so that it stays suspended inside freeze() for its 10 s while a
    // second tick runs.
    const auto hot = spawn(executor, backpack().backpackTick());
    ASSERT_TRUE(executor.runUntil([&] { return freezer->freezing; }));

    setEnabled(false);
    tick();
    EXPECT_FALSE(status().enabled);
    // The pause takes effect only now, after the mode was switched off. The first tick therefore
    // has to undo its own late work: Render is resumed, its last policy run is back to full, and
    // the status must not return to enabled.
    executor.advance(10s);
    ASSERT_TRUE(executor.runUntil([&] { return hot.isDone(); }));
    EXPECT_TRUE(freezer->paused.empty());
    EXPECT_TRUE(backpack().backpackFrozen().empty());
    EXPECT_TRUE(backpack().backpackBiasedPids().empty());
    EXPECT_EQ(taskpolicy->runs.back(), (PolicyRun{RuleMode::full, 900001}));
    EXPECT_FALSE(status().enabled);
}

TEST_F(BackpackControlTest, SwitchingOffStopsTheTimerAndOneTickReleasesThePausedApps) {
    make();
    freezer->apps = {app("Render", 90, {900001})};
    *temperature = 85.0;
    backpack().startBackpackTimer();
    tick();
    ASSERT_EQ(freezer->paused, std::set<std::string>{"Render"});

    BackpackSettings settings = session().config().value().backpack;
    settings.enabled = false;
    // Goes through the controller, which stops the timer and saves the setting. The release below
    // has to come about without a call to tick() and without advancing the clock, so it cannot
    // depend on the next timer interval.
    backpack().setBackpack(settings);
    EXPECT_FALSE(backpack().hasBackpackTimer());
    EXPECT_EQ(savedConfig()["backpack"]["enabled"], false);
    EXPECT_TRUE(executor.runUntil([&] { return freezer->paused.empty() && !status().enabled; }));
    EXPECT_TRUE(backpack().backpackFrozen().empty());

    settings.enabled = true;
    backpack().setBackpack(settings);
    EXPECT_TRUE(backpack().hasBackpackTimer());
}

TEST_F(BackpackControlTest, AManuallyResumedAppIsLeftAloneUntilItsCooldownEnds) {
    // The 60 s cooldown is reached in two steps of 30 s: after the first Render is still left
    // alone, and at exactly 60 s it may be paused again.
    make({{"manualThawCooldownSeconds", 60}, {"lowerPriority", false}});
    freezer->apps = {app("Render", 90, {900001})};
    *temperature = 85.0;
    tick();
    ASSERT_EQ(freezer->paused, std::set<std::string>{"Render"});
    // The user's Unfreeze all; the app runs again.
    finish(workload().unfreezeAll());
    // Clears the scripted record, since snapshot() would mark Render as frozen for as long as its
    // name is in the set.
    freezer->paused.clear();

    executor.advance(30s);
    tick();
    EXPECT_TRUE(freezer->paused.empty());
    EXPECT_TRUE(backpack().backpackFrozen().empty());
    executor.advance(30s);
    tick();
    EXPECT_EQ(freezer->paused, std::set<std::string>{"Render"});
}

// Uses the plain fixture because the order of startup belongs to the whole state, which
// makeState() builds with its own controllers.
class BackpackStartup : public testing::AppStateFixture {};

TEST_F(BackpackStartup, AnEnabledModeStartsItsTimerAndTicksOnceAfterTheRulesTick) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        writeConfig({{"backpack", {{"enabled", enabled}}}});
        std::vector<std::string> steps;
        // Reading the front apps marks the rules tick, and a published status marks the backpack
        // tick, so `steps` records the order of the two.
        fakeFrontApps->onRead = [&] { steps.push_back("rules"); };
        makeState();
        const auto statuses =
            state().backpack().backpackStatus().subscribe([&](const BackpackStatus&) { steps.push_back("backpack"); });
        state().start();
        ASSERT_TRUE(executor.runUntil([&] { return !steps.empty() && steps.back() == (enabled ? "backpack" : "rules"); }));
        // Lets the remaining work run out, so that a second backpack tick would be counted below.
        finishAll();
        EXPECT_EQ(state().backpack().hasBackpackTimer(), enabled);
        EXPECT_EQ(std::ranges::count(steps, "backpack"), enabled ? 1 : 0);
        const auto rules = std::ranges::find(steps, "rules");
        // Searches the steps before the first "rules" for "backpack"; getting `rules` back means
        // none came earlier.
        EXPECT_TRUE(rules != steps.end() && std::find(steps.begin(), rules, "backpack") == rules);
        EXPECT_EQ(state().backpack().backpackStatus().value().hasSample, enabled);
        dropState();
        finishAll();
    }
}

TEST(BackpackInputs, WorkloadPercent) {
    const std::vector<SampledApp> half = {app("A", 300, {}), app("B", 100, {})};
    const std::vector<SampledApp> over = {app("A", 1000, {}), app("B", 200, {})};
    // 300 + 100 is 400 of the 800 that eight processors offer, hence 50. The other list gives 1200
    // of 800, or 150, which is capped at 100.
    EXPECT_EQ(backpackWorkloadPercent(std::nullopt, half, 8), 50.0);
    EXPECT_EQ(backpackWorkloadPercent(std::nullopt, over, 8), 100.0);
    EXPECT_EQ(backpackWorkloadPercent(0.25, over, 8), 25.0) << "the host's own figure wins";
    EXPECT_EQ(backpackWorkloadPercent(std::nullopt, half, 0), 100.0) << "at least one processor";
    EXPECT_GE(onlineProcessorCount(), 1);
}

TEST(BackpackInputs, ProtectedBundleIds) {
    using platform::ActivationPolicy;
    // Accessory and prohibited apps are protected by their activation policy, and the regular
    // editor is not. The nameless one has no identifier that could enter the set.
    const std::vector<platform::RunningApplication> workspace = {
        {10, "com.example.menubar", "Menu", "/A/Menu.app", ActivationPolicy::accessory},
        {11, "com.example.agent", "Agent", "/A/Agent.app", ActivationPolicy::prohibited},
        {12, "com.example.editor", "Editor", "/A/Editor.app", ActivationPolicy::regular},
        {13, std::nullopt, "Nameless", "/A/Nameless.app", ActivationPolicy::accessory},
    };
    // These are judged by the identifier alone, since no activation policy is given. The browser
    // is the counterexample that must stay out.
    const std::vector<RunningApp> running = {
        {"com.example.TimeTracker", "Time", 20, "/A/Time.app"},
        {"com.example.KeyboardMaestro", "Keys", 21, "/A/Keys.app"},
        {"com.example.inputmethod.Pinyin", "Pinyin", 22, "/A/Pinyin.app"},
        {"com.example.TextInputSwitcher", "Switch", 23, "/A/Switch.app"},
        {"com.example.browser", "Browser", 24, "/A/Browser.app"},
    };
    EXPECT_EQ(backpackProtectedBundleIds(workspace, running),
              (BackpackPolicy::NameSet{"com.example.KeyboardMaestro", "com.example.TextInputSwitcher",
                                       "com.example.TimeTracker", "com.example.agent",
                                       "com.example.inputmethod.Pinyin", "com.example.menubar"}));
}

TEST_F(BackpackControlTest, ARunningMenuBarAppIsProtected) {
    const std::string id = "com.example.menubar" + testing::uniqueSuffix();
    const testing::FakeAppBundle menuBar(home(), "MenuBar" + testing::uniqueSuffix(),
                                         testing::plistText("CFBundleIdentifier", id) +
                                             testing::plistTrue("LSUIElement"));
    // Kept in a variable so the app is still held when the controller looks for running apps.
    // LSUIElement makes it an accessory app, without a Dock icon.
    const auto running = menuBar.launch();
    make();
    EXPECT_TRUE(backpack().protectedBundleIds().contains(id));
}

TEST_F(BackpackControlTest, ARealAppIsPausedWhileHotAndResumedOnceCool) {
    const std::string name = "Kiln-" + testing::uniqueSuffix();
    const testing::FakeAppBundle bundle(root(), name, testing::plistText("CFBundleIdentifier", "com.example." + name),
                                        "", "/bin/sh");
    // The shell starts `sleep` in the background and waits for it, so the launched pid remains a
    // shell that sleeps for up to 30 s.
    const auto process = bundle.launch({"-c", "sleep 30 & wait"});
    const pid_t pid = process->pid();
    ASSERT_TRUE(testing::waitUntil([&] { return testing::processState(pid) == 'S'; }, 10s));
    // Limits the real sampler to this one process, so no other process on the machine can be
    // paused.
    samplerListing = std::make_shared<testing::OwnProcesses>(std::set<pid_t>{pid});
    thermalState = std::make_shared<ProcessInfoThermalState>();
    lidState = std::make_shared<IOPMLidState>();
    *temperature = std::nullopt;
    // Without a temperature reading the thermal state has to be the trigger. Both files are
    // written before make(), so the first tick already sees a closed lid and serious pressure.
    writeRootFile("var/lid.json", R"({"closed": true})");
    writeRootFile("var/thermal.json", R"({"state": 2})");
    make({{"lowerPriority", false}});

    tick();
    EXPECT_EQ(testing::processState(pid), 'T');
    EXPECT_EQ(status().frozenNames, std::vector<std::string>{name});
    EXPECT_EQ(status().reason, "Thermal pressure serious");

    writeRootFile("var/thermal.json", R"({"state": 0})");
    // The new thermal state has to be read and passed on to the controller before the tick, which
    // would otherwise act on the old level.
    finish(backpack().stepThermalGuard());
    backpack().syncThermalLevel();
    executor.advance(5s);
    tick();
    // Waits because a continued process may take a moment to show as sleeping again.
    EXPECT_TRUE(testing::waitUntil([&] { return testing::processState(pid) == 'S'; }, 10s));
    EXPECT_EQ(status().reason, "Cooled down");
    // A failed expectation does not end the case, so this is still reached if the resume went
    // wrong, and the stopped shell is not left behind.
    if (testing::processState(pid) == 'T') ::kill(pid, SIGCONT);
}

} // namespace
} // namespace qvn
