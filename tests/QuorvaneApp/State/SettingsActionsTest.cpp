// The settings actions beyond a bare setter: the battery levels, the tour
// and the frost settings, checked in config.json and on the overlay.

#include "AppStateFixture.hpp"
#include "CountingFrostOverlay.hpp"

#include "support/FakeAppBundle.hpp"
#include "support/ProcessWait.hpp"

#include <algorithm>
#include <csignal>

namespace qvn {
namespace {

using namespace std::chrono_literals;

class SettingsActions : public testing::AppStateFixture {
protected:
    void TearDown() override {
        // The workload goes first because it was built on the fixture's context and session, and
        // the base class tears down last. The launched apps are let go in between, once no
        // workload is left to act on them.
        workload_.reset();
        apps_.clear();
        AppStateFixture::TearDown();
    }

    // The windowless overlay, counting restyles.
    WorkloadControl& makeWorkload() {
        makeSession();
        // A local copy, so the counting overlay does not reach the fixture's own environment. The
        // "this->" is needed because the new variable hides the function of the same name in its
        // own initialiser.
        AppEnvironment environment = this->environment();
        // The factory has to be set before workloadUses() is called on this copy below. It gives
        // the overlay away and keeps only a plain pointer for counting.
        environment.frostFactory = [this](FrostOverlay::Hooks hooks) {
            auto overlay = std::make_unique<testing::CountingFrostOverlay>(std::move(hooks));
            overlay_ = overlay.get();
            return overlay;
        };
        workload_ = std::make_unique<WorkloadControl>(context(), session(), environment.workloadUses());
        return *workload_;
    }
    // Valid only after makeWorkload(); nothing is built here on demand.
    WorkloadControl& workload() { return *workload_; }
    std::vector<std::string> ice() { return workload().frost().groupNames(); }
    // Gives 0 while no overlay has been created, so a test can check for no restyles whether or
    // not the factory ran.
    int restyles() const { return overlay_ ? overlay_->restyles : 0; }

    // A shell app with one child, in the root.
    SampledApp launch() {
        // A unique name lets a test find its own app among the machine's other processes.
        const std::string name = "Rime-" + testing::uniqueSuffix();
        bundles_.push_back(std::make_unique<testing::FakeAppBundle>(
            root(), name, testing::plistText("CFBundleIdentifier", "com.example." + name), "", "/bin/sh"));
        // The shell starts sleep in the background and then waits for it, so the app stays a
        // parent with one child. Only the shell's pid goes into the sample returned.
        apps_.push_back(bundles_.back()->launch({"-c", "sleep 30 & wait"}));
        SampledApp app;
        app.name = name;
        app.kind = "app";
        app.pids = {apps_.back()->pid()};
        return app;
    }

    // Reads the file and not the session, so the tests compare the saved and the live values
    // separately.
    std::vector<std::int64_t> savedPercents() const {
        return savedConfig()["batteryWarnPercents"].get<std::vector<std::int64_t>>();
    }

private:
    std::vector<std::unique_ptr<testing::FakeAppBundle>> bundles_;
    std::vector<std::unique_ptr<testing::ChildGroup>> apps_;
    std::unique_ptr<WorkloadControl> workload_;
    // Not owned: the overlay belongs to whoever took it from the factory, so this must not be used
    // once the workload is gone.
    testing::CountingFrostOverlay* overlay_ = nullptr;
};

TEST_F(SettingsActions, BatteryLevelsAreFilteredSortedAndToggled) {
    makeSession();
    session().setBatteryWarnPercents({50, 2, 10, 10, 100});
    // From 50, 2, 10, 10, 100 the values 2 and 100 are dropped as out of range, the second 10 as a
    // duplicate, and the rest is sorted to 10, 50.
    EXPECT_EQ(savedPercents(), (std::vector<std::int64_t>{10, 50}));
    EXPECT_EQ(session().config().value().batteryWarnPercents, (std::vector<std::int64_t>{10, 50}));

    struct Case {
        std::int64_t toggled;
        std::vector<std::int64_t> after;
    };
    for (const Case& each : {Case{20, {10}}, Case{30, {10, 20, 30}}}) {
        // Each case starts again from 10, 20. Toggling 20, which is there, leaves 10; toggling 30,
        // which is not, adds it in its sorted place.
        session().setBatteryWarnPercents({10, 20});
        session().toggleBatteryWarnPercent(each.toggled);
        EXPECT_EQ(savedPercents(), each.after) << each.toggled;
        EXPECT_EQ(session().config().value().batteryWarnPercents, each.after) << each.toggled;
    }
}

TEST_F(SettingsActions, MarkingTheTourSeenSavesOnlyOnce) {
    makeSession();
    session().markTourSeen();
    EXPECT_EQ(savedConfig()["tourSeenVersion"], "3.0");
    // With the file gone, a second save would bring it back, even one with the same content.
    std::filesystem::remove(configDir() / "config.json");
    session().markTourSeen();
    EXPECT_FALSE(std::filesystem::exists(configDir() / "config.json")) << "saved again";
}

// One app wholly stopped, one with only its shell stopped.
TEST_F(SettingsActions, FrostOffClosesAllIceAndFrostOnCoversTheSample) {
    makeWorkload();
    const SampledApp frozen = launch();
    const SampledApp partial = launch();
    finish(workload().freeze(frozen));
    // Stops the shell directly and not through the workload, so its child keeps running and the
    // app is only partly stopped.
    ASSERT_TRUE(testing::stopProcess(partial.pids[0], testing::kHangLimit));
    finish(workload().refreshMemory(true));
    // Before the effect is switched, only the app frozen through the workload has ice; the partly
    // stopped one has none even after a refresh.
    ASSERT_EQ(ice(), std::vector<std::string>{frozen.name});

    workload().setFrostEffect(FrostEffect::off);
    EXPECT_TRUE(ice().empty());
    EXPECT_EQ(savedConfig()["frostEffect"], "off");

    // Turning the effect on covers from the sample already taken, with no refresh in between. That
    // now includes the partly stopped app.
    workload().setFrostEffect(FrostEffect::frost);
    // The sample holds every process of the machine; other tests may have
    // stopped processes of their own, so only this test's apps are counted.
    std::vector<std::string> expected{frozen.name, partial.name};
    std::vector<std::string> covered = ice();
    // Names that are not this test's are dropped, then both lists are sorted, since the order of
    // the groups is not what is being tested.
    std::erase_if(covered, [&](const std::string& name) { return std::ranges::find(expected, name) == expected.end(); });
    std::sort(covered.begin(), covered.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(covered, expected);
    EXPECT_EQ(restyles(), 1);

    // The older on/off switch has no setting of its own: false is stored as the effect "off" and
    // closes the ice in the same way.
    workload().setFrostOverlay(false);
    EXPECT_TRUE(ice().empty());
    EXPECT_EQ(session().config().value().frostEffect, FrostEffect::off);
    ::kill(partial.pids[0], SIGCONT);
}

TEST_F(SettingsActions, TheLegacySwitchWithoutASampleOnlyChangesTheEffect) {
    writeConfig({{"frostEffect", "off"}});
    makeWorkload();
    // True maps to the frost effect. No sample has been taken yet, so there is nothing to cover
    // and no restyle is expected.
    workload().setFrostOverlay(true);
    EXPECT_EQ(savedConfig()["frostEffect"], "frost");
    EXPECT_EQ(restyles(), 0);
    EXPECT_TRUE(ice().empty());
}

TEST_F(SettingsActions, FrostVisibilitySavesNotifiesAndRestylesOnce) {
    makeWorkload();
    int notices = 0;
    const Subscription watch = session().config().subscribe([&](const AppConfig&) { ++notices; });
    workload().setFrostVisibility(FrostVisibility::frontmost);
    EXPECT_EQ(savedConfig()["frostVisibility"], toString(FrostVisibility::frontmost));
    // One change of visibility gives one notice and one restyle, so the overlay is not redrawn
    // twice for a single choice.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(restyles(), 1);
}

} // namespace
} // namespace qvn
