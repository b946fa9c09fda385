// Freeze, resume, kill and the app rules over the session parts, with the
// real sampler on apps the test starts: a shell app with one child inside a
// temporary bundle, under a name of its own.

#include "AppStateFixture.hpp"

#include "support/FakeAppBundle.hpp"
#include "support/ProcessWait.hpp"

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using testing::processState;

// Each test calls makeWorkload() before workload(), which dereferences the pointer unchecked.
// Tests then launch real processes and run the part's tasks through drive(), or spawn them by hand
// when two must overlap.
class WorkloadActions : public testing::AppStateFixture {
protected:
    void TearDown() override {
        // The part was built on the fixture's context and session, so it goes before the base
        // class takes those down.
        workload_.reset();
        AppStateFixture::TearDown();
    }

    // The overlay's hooks are kept, so a test can press its Unfreeze pill.
    WorkloadControl& makeWorkload() {
        // The session has to exist before it is handed to the constructor below.
        makeSession();
        AppEnvironment environment = this->environment();
        // The factory is replaced before workloadUses() is called, so the part gets the windowless
        // overlay.
        environment.frostFactory = [this](FrostOverlay::Hooks hooks) {
            // Copied before the move on the next line, which would leave nothing to keep.
            overlayHooks = hooks;
            return std::make_unique<WindowlessFrostOverlay>(std::move(hooks));
        };
        workload_ = std::make_unique<WorkloadControl>(context(), session(), environment.workloadUses());
        return *workload_;
    }
    WorkloadControl& workload() { return *workload_; }
    void dropWorkload() { workload_.reset(); }

    // A shell app with one child, both sleeping in state S.
    SampledApp launch(const std::string& script = "sleep 30 & wait") {
        // Ice, frozen names and cooldowns are all compared by app name, so every launched app
        // needs a name of its own.
        const std::string name = "Floe-" + testing::uniqueSuffix();
        bundles_.push_back(std::make_unique<testing::FakeAppBundle>(
            root(), name, testing::plistText("CFBundleIdentifier", "com.example." + name), "", "/bin/sh"));
        processes_.push_back(bundles_.back()->launch({"-c", script}));
        SampledApp app;
        app.name = name;
        app.kind = "app";
        // Only the shell's pid is listed, not its child's. The kill test still expects two
        // processes to be counted, so the child has to be found from the shell.
        app.pids = {processes_.back()->pid()};
        return app;
    }
    // Refers to the latest launch: after a second launch() the first app can no longer be reached
    // through it. Needs at least one launch.
    pid_t mainPid() const { return processes_.back()->pid(); }

    // Runs the task to its end, moving the virtual clock on whenever only
    // waits are left (a kill waits out its grace).
    template <class T>
    T drive(Task<T> task) {
        const auto handle = spawn(executor, std::move(task));
        EXPECT_TRUE(testing::stepUntil([&] { return handle.isDone(); }, [&] {
            // Ready work runs first, in real time. Once nothing is pending and the task is still
            // not done, the virtual clock moves by 100 ms, so a wait of 1 s takes about ten rounds
            // and no real second.
            executor.runUntil([&] { return handle.isDone() || executor.pendingCount() == 0; }, 5s);
            if (!handle.isDone()) executor.advance(100ms);
        }));
        return handle.result();
    }

    // Two separate records of a freeze: ice() reads the overlay's groups, frozenNames() asks the
    // sampler itself and not the part's published value. Tests check both because they can
    // disagree.
    std::vector<std::string> ice() { return workload().frost().groupNames(); }
    std::vector<std::string> frozenNames() { return drive(workload().sampler()->frozenNames()); }

    // A known message lets a test tell whether an action cleared the banner, replaced it or left
    // it alone.
    void showOldBanner() { context().showBanner("an older message", Tone::warning); }
    std::string bannerText() {
        const auto& shown = context().banner().value();
        return shown ? shown->text : "";
    }
    std::optional<Tone> bannerTone() {
        const auto& shown = context().banner().value();
        return shown ? std::optional(shown->tone) : std::nullopt;
    }

    // Lives in the fixture and not in the part, so it can still be called after dropWorkload().
    FrostOverlay::Hooks overlayHooks;

private:
    // Members are destroyed in reverse order, so the processes go before the bundles they were
    // started from.
    std::vector<std::unique_ptr<testing::FakeAppBundle>> bundles_;
    std::vector<std::unique_ptr<testing::ChildGroup>> processes_;
    std::unique_ptr<WorkloadControl> workload_;
};

TEST_F(WorkloadActions, AFreezeCoversTheAppAndAResumeMeltsItWithItsCooldown) {
    writeConfig({{"backpack", {{"respectManualThaw", true}, {"manualThawCooldownSeconds", -30}}}});
    makeWorkload();
    const SampledApp app = launch();
    showOldBanner();

    drive(workload().freeze(app));
    // A successful freeze clears the old message and shows none of its own.
    EXPECT_FALSE(context().banner().value());
    EXPECT_EQ(ice(), std::vector<std::string>{app.name});
    EXPECT_EQ(frozenNames(), std::vector<std::string>{app.name});
    // 'T' is the kernel's state for a stopped process, so this checks the real process and not
    // just the bookkeeping.
    EXPECT_EQ(processState(mainPid()), 'T');

    drive(workload().unfreeze(app.name));
    EXPECT_EQ(bannerText(), "Resumed " + app.name +
                                ". A large app can take a few seconds to redraw; if it stays unresponsive, use Kill.");
    EXPECT_EQ(bannerTone(), Tone::info);
    EXPECT_TRUE(ice().empty());
    EXPECT_TRUE(frozenNames().empty());
    // SIGCONT takes effect in its own time, hence a wait and not a single look.
    EXPECT_TRUE(testing::waitUntil([&] { return processState(mainPid()) != 'T'; }, 10s));
    ASSERT_EQ(workload().backpackCooldowns().count(app.name), 1U);
    // The map holds the end of the cooldown. Taken as it stands, -30 would give a time 30 s in the
    // past; counted as 0 it gives the current virtual time, which already counts as expired, so
    // pruning drops it.
    EXPECT_EQ(workload().backpackCooldowns().at(app.name), executor.now()) << "a negative cooldown counts as 0";
    EXPECT_TRUE(workload().pruneBackpackCooldowns().empty());
    EXPECT_TRUE(workload().backpackCooldowns().empty());
}

TEST_F(WorkloadActions, ResumesWithoutRespectingManualThawSetNoCooldown) {
    writeConfig({{"backpack", {{"respectManualThaw", false}}}});
    makeWorkload();
    const SampledApp app = launch();
    drive(workload().freeze(app));
    drive(workload().thaw({mainPid()}, app.name));
    // The info tone shows that the resume succeeded, so the missing cooldown comes from the
    // setting and not from a failure.
    EXPECT_EQ(bannerTone(), Tone::info);
    EXPECT_TRUE(workload().backpackCooldowns().empty());
}

TEST_F(WorkloadActions, AFailedResumeWarnsAndKeepsTheIce) {
    makeWorkload();
    const SampledApp app = launch();
    drive(workload().freeze(app));
    // An empty pid list makes the resume fail while the app is really still stopped, so its ice
    // has to stay and no cooldown may start.
    drive(workload().thaw({}, app.name));
    EXPECT_EQ(bannerText(), app.name + " is not running");
    EXPECT_EQ(bannerTone(), Tone::warning);
    EXPECT_EQ(ice(), std::vector<std::string>{app.name});
    EXPECT_TRUE(workload().backpackCooldowns().empty());
    // Lets the stopped app run again before teardown.
    drive(workload().unfreeze(app.name));
}

TEST_F(WorkloadActions, AProtectedNameShowsTheSamplersRefusal) {
    makeWorkload();
    SampledApp helper;
    // The helper has a name but no pids, so the refusal rests on the name alone.
    helper.name = "qvn-helper";
    drive(workload().freeze(helper));
    EXPECT_EQ(bannerText(), "qvn-helper is protected");
    EXPECT_EQ(bannerTone(), Tone::error);
    EXPECT_TRUE(ice().empty());
}

TEST_F(WorkloadActions, AFreezeWhileAResumeRunsChangesNothing) {
    makeWorkload();
    const SampledApp app = launch();
    showOldBanner();
    // A shell still starting up may not be asleep yet; waiting for 'S' first gives the later check
    // a fixed state to compare with.
    ASSERT_TRUE(testing::waitUntil([&] { return processState(mainPid()) == 'S'; }, 10s));
    // Started in this order, the resume holds its key when the freeze starts.
    const auto resume = spawn(executor, workload().unfreeze(app.name));
    // Both tasks are spawned before either is driven to its end; drive() would finish the resume
    // first and the two would never overlap.
    const auto freeze = spawn(executor, workload().freeze(app));
    ASSERT_TRUE(executor.runUntil([&] { return resume.isDone() && freeze.isDone(); }));
    EXPECT_EQ(processState(mainPid()), 'S');
    EXPECT_TRUE(ice().empty());
    EXPECT_TRUE(frozenNames().empty());
}

// A sample on its way while a freeze runs was read before the app stopped:
// it must not melt the ice the freeze has just made. A sample read later
// still melts the ice of an app that runs again.
TEST_F(WorkloadActions, ASampleReadBeforeAFreezeLeavesItsIce) {
    makeWorkload();
    const SampledApp app = launch();
    // Looks the app up by name and returns a copy, or nothing when it is not listed. The sample
    // itself must be engaged, since it is dereferenced unchecked.
    const auto appIn = [&](const std::optional<SampleSnapshot>& sample) {
        const auto found = std::ranges::find(sample->apps, app.name, &SampledApp::name);
        return found == sample->apps.end() ? std::optional<SampledApp>() : std::optional(*found);
    };
    // Started in this order, the sample is read first.
    const auto sampling = spawn(executor, workload().refreshMemory(true));
    const auto freezing = spawn(executor, workload().freeze(app));
    ASSERT_TRUE(executor.runUntil([&] { return sampling.isDone() && freezing.isDone(); }));
    ASSERT_TRUE(appIn(workload().memory().value()));
    // Establishes the premise: had the sample already seen the app frozen, the ice surviving it
    // would prove nothing.
    ASSERT_FALSE(appIn(workload().memory().value())->frozen) << "the sample was read before the freeze";
    EXPECT_EQ(processState(mainPid()), 'T');
    EXPECT_EQ(workload().frozenNames().value(), std::vector<std::string>{app.name});
    EXPECT_EQ(ice(), std::vector<std::string>{app.name});

    // Moves the virtual clock on so that the next sample is read after the freeze. The app is
    // still stopped then, so this sample too must leave the ice.
    executor.advance(1s);
    drive(workload().refreshMemory(true));
    EXPECT_EQ(ice(), std::vector<std::string>{app.name});
    ::kill(-mainPid(), SIGCONT); // the app in its own group, child and all
    ASSERT_TRUE(testing::waitUntil([&] { return processState(mainPid()) != 'T'; }, 10s));
    // This sample finds the app running although no resume went through the part, and that is what
    // melts the ice.
    drive(workload().refreshMemory(true));
    EXPECT_TRUE(ice().empty());
    drive(workload().unfreeze(app.name));
}

TEST_F(WorkloadActions, TheIcesUnfreezePillResumesTheAppWhileThePartLives) {
    makeWorkload();
    const SampledApp app = launch();
    drive(workload().freeze(app));
    ASSERT_EQ(processState(mainPid()), 'T');
    // Calling an empty std::function would throw, so the test stops here if the part set no hook.
    ASSERT_TRUE(overlayHooks.unfreeze);

    overlayHooks.unfreeze(app.name);
    // The hook hands back no task to drive, so the test waits for its effects: the info banner,
    // and the "memory" key released once the resume is over.
    ASSERT_TRUE(executor.runUntil([&] { return bannerTone() == Tone::info && !context().busy().contains("memory"); }));
    EXPECT_TRUE(testing::waitUntil([&] { return processState(mainPid()) != 'T'; }, 10s));
    EXPECT_TRUE(ice().empty());

    const SampledApp second = launch();
    drive(workload().freeze(second));
    ASSERT_EQ(processState(mainPid()), 'T');
    dropWorkload();
    // With the part gone the pill must do nothing. finishAll() runs whatever the hook might have
    // queued, so a late resume would show up in the state check.
    overlayHooks.unfreeze(second.name);
    finishAll();
    EXPECT_EQ(processState(mainPid()), 'T');
    ::kill(mainPid(), SIGCONT);
}

TEST_F(WorkloadActions, UnfreezeAllWithNothingFrozenLeavesTheBanner) {
    makeWorkload();
    showOldBanner();
    drive(workload().unfreezeAll());
    EXPECT_EQ(bannerText(), "an older message");
    EXPECT_TRUE(workload().backpackCooldowns().empty());
}

TEST_F(WorkloadActions, KillingAChildThatIgnoresSigtermReportsItForceKilled) {
    makeWorkload();
    // The child says it is there once it ignores SIGTERM; before that the
    // kill's SIGTERM could still end it.
    const std::filesystem::path ready = root().parent_path() / "child.pid";
    // An ignored signal stays ignored across exec, so the final sleep ignores SIGTERM too. The
    // inner sh is needed because $$ in a subshell is still the parent's pid; exec then keeps the
    // pid, leaving a single child.
    const SampledApp app =
        launch("(trap '' TERM; exec sh -c 'echo $$ > \"" + ready.string() + "\"; exec sleep 30') & wait");
    ASSERT_TRUE(testing::waitForPidFile(ready, 10s));
    drive(workload().kill(app));
    // The shell ends on SIGTERM and counts as exited; the child outlasts the grace and counts as
    // force-killed.
    EXPECT_EQ(bannerText(), "Killed " + app.name + " — 1 process(es) exited, 1 force-killed.");
    EXPECT_EQ(bannerTone(), Tone::info);
    EXPECT_TRUE(testing::waitUntilGone(mainPid(), 10s));
}

TEST_F(WorkloadActions, RuleChangesTakeTurnsAndARemovalLeavesTheBanner) {
    makeWorkload();
    showOldBanner();
    {
        // Another rule change holds the key.
        const auto other = context().busy().tryHold("rules");
        // A change that finds the key held is turned down at once, not queued, and leaves the
        // banner alone. The hold ends with this scope, so the same kind of call succeeds below.
        EXPECT_EQ(drive(workload().setRule("com.example.mail", "Mail", RuleMode::eco, std::nullopt)),
                  RuleChangeResult::invalid());
        EXPECT_FALSE(drive(workload().removeRule("com.example.mail", std::nullopt)));
        EXPECT_EQ(bannerText(), "an older message");
    }
    EXPECT_FALSE(workload().rules().hasRule("com.example.mail"));

    EXPECT_EQ(drive(workload().setRule("com.example.chat", "Chat", RuleMode::eco, std::nullopt)),
              RuleChangeResult::ok(RuleMode::eco));
    EXPECT_FALSE(context().banner().value()) << "a stored rule clears the banner";
    EXPECT_EQ(workload().rulesState().value().activeCount(), 1);

    showOldBanner();
    EXPECT_TRUE(drive(workload().removeRule("com.example.chat", std::nullopt)));
    EXPECT_EQ(bannerText(), "an older message");
    EXPECT_FALSE(workload().rules().hasRule("com.example.chat"));
}

TEST_F(WorkloadActions, WithTheGateClosedAFreezeStopsNothing) {
    makeWorkload();
    const SampledApp app = launch();
    ASSERT_TRUE(testing::waitUntil([&] { return processState(mainPid()) == 'S'; }, 10s));
    // The hold has to be kept in a variable: a temporary would end with the statement and open the
    // gate again.
    const auto closed = context().shuttingDown().hold();
    drive(workload().freeze(app));
    EXPECT_EQ(processState(mainPid()), 'S');
    EXPECT_TRUE(ice().empty());
    // The closed gate turns rule changes away as well, with the same result as a held key.
    EXPECT_EQ(drive(workload().setRule("com.example.chat", "Chat", RuleMode::eco, std::nullopt)),
              RuleChangeResult::invalid());
}

} // namespace
} // namespace qvn
