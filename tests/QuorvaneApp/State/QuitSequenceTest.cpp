// The quit sequence against the real qvn-helper on a private socket, with
// the platform root's sudo and pmset doing the switching.

#include "QuorvaneApp/State/QuitSequence.hpp"

#include "QuorvaneApp/State/Control/AppControlServer.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/Subscription.hpp"
#include "QVNCore/KeepAwake/HelperClient.hpp"
#include "platform/Descriptors.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"
#include "support/PrivateHelper.hpp"
#include "support/ProcessWait.hpp"
#include "support/SessionStoreFixture.hpp"
#include "StateTestEnvironment.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/socket.h>
#include <sys/un.h>

#include <chrono>
#include <csignal>

#include <fstream>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

using Trace = std::vector<std::string>;

class TracedPanel final : public ChallengeShowing {
public:
    explicit TracedPanel(std::function<void()> onClose) : onClose_(std::move(onClose)) {}
    void show(const ChallengePresenting::Request&) override {}
    void raise() override {}
    void close() override { onClose_(); }

private:
    std::function<void()> onClose_;
};

class TracedFrost final : public FrostOverlay {
public:
    explicit TracedFrost(std::function<void()> onTearDown) : onTearDown_(std::move(onTearDown)) {}
    void show(const SampledApp&) override {}
    void melt(const std::string&, bool) override {}
    void prune(const std::set<std::string>&) override {}
    void reapplySettings() override {}
    void tearDown() override { onTearDown_(); }
    void closeAll() override {}
    std::vector<std::string> groupNames() const override { return {}; }

private:
    std::function<void()> onTearDown_;
};

// The apps recorded in frozen.json.
std::size_t frozenCount(const fs::path& configDir) {
    std::ifstream file(configDir / "frozen.json");
    return file ? nlohmann::json::parse(file, nullptr, false).size() : 0;
}

class QuitSequenceTest : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        helper_ = std::make_unique<testing::PrivateHelper>(*this, root().parent_path() / "helper.sock");
        makeState();
    }

    // The app as a launch makes it, its helper time-out shortened where the
    // test holds the helper up.
    void makeState(double helperTimeoutSeconds = 5.0) {
        state.reset();
        AppEnvironment environment = testing::stateTestEnvironment(executor, *this, helper_->socket());
        environment.helperTimeoutSeconds = helperTimeoutSeconds;
        environment.sessionTicks = false;
        environment.challengeFactory = [this] {
            return std::make_unique<ChallengePresenting>(
                std::make_unique<TracedPanel>([this] { note("challenge dismissed"); }));
        };
        environment.frostFactory = [this](FrostOverlay::Hooks) {
            return std::make_unique<TracedFrost>([this] { note("frost torn down"); });
        };
        state = AppState::make(std::move(environment));
    }

    void TearDown() override {
        state.reset();
        helper_.reset();
        PlatformFixture::TearDown();
    }

    // Each traced event with the session and the frozen apps as they stood
    // then.
    void note(const std::string& event) {
        std::string standing = state->session().snapshot().value().isActive() ? "awake" : "sleep normal";
        const std::size_t frozen = frozenCount(configDir());
        if (frozen > 0) standing += ", " + std::to_string(frozen) + " frozen";
        trace.push_back(event + " (" + standing + ")");
    }

    QuitSequence::Hooks tracingHooks() {
        QuitSequence::Hooks hooks;
        hooks.stopControlServer = [this] { note("server stopped"); };
        hooks.finish = [this] {
            note("finished");
            finished = true;
        };
        hooks.exitNow = [this] { note("exit now"); };
        return hooks;
    }

    // A Focus challenge left open, which the quit closes.
    void openChallenge() {
        ChallengePresenting::Request grant;
        grant.key = "grant:com.example.game";
        state->focusControl().focus().challenge->present(std::move(grant));
    }

    void startSession() {
        auto started = spawn(executor, state->session().start(1800));
        ASSERT_TRUE(executor.runUntil([&] { return started.isDone(); }, seconds(15)));
        ASSERT_EQ(testing::pmsetSleepDisabled(), "1");
    }

    pid_t helperPid() const { return helper_->pid(); }

    ManualExecutor executor;
    std::shared_ptr<AppState> state;
    Trace trace;
    bool finished = false;

private:
    std::unique_ptr<testing::PrivateHelper> helper_;
};

TEST_F(QuitSequenceTest, GivesBackInOrderAndLeavesOnlyAfterSleepIsRestored) {
    startSession();
    state->focusControl().focus().shield.startSession(std::nullopt);
    openChallenge();
    const std::string name = "Glacier-" + testing::uniqueSuffix();
    const testing::FakeAppBundle bundle(home(), name, testing::plistText("CFBundleIdentifier", "com.example." + name));
    const auto app = bundle.launch();
    SampledApp frozen;
    frozen.name = name;
    frozen.kind = "app";
    frozen.pids = {app->pid()};
    auto freezing = spawn(executor, state->workload().sampler()->freeze(frozen));
    ASSERT_TRUE(executor.runUntil([&] { return freezing.isDone(); }, seconds(15)));
    ASSERT_TRUE(freezing.result().ok) << freezing.result().error.value_or("");
    ASSERT_TRUE(testing::waitUntil([&] { return testing::processState(app->pid()) == 'T'; }));
    const Subscription ending = state->session().snapshot().subscribe([&](const SessionSnapshot& snapshot) {
        if (!snapshot.isActive()) note("session ended");
    });
    QuitSequence quit(state, tracingHooks());

    quit.request();
    // The gate closes before anything else happens.
    EXPECT_TRUE(quit.terminating());
    EXPECT_TRUE(state->context().shuttingDown().isQuitting());
    EXPECT_EQ(trace, Trace{"server stopped (awake, 1 frozen)"});

    ASSERT_TRUE(executor.runUntil([&] { return finished; }, seconds(15)));
    // Sleep comes back before the frozen app is resumed.
    EXPECT_EQ(trace, (Trace{"server stopped (awake, 1 frozen)", "challenge dismissed (awake, 1 frozen)",
                            "frost torn down (awake, 1 frozen)", "session ended (sleep normal, 1 frozen)",
                            "finished (sleep normal)"}));
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_NE(testing::processState(app->pid()), 'T');

    FocusShield saved(configDir() / FocusShield::kFileName);
    saved.load();
    EXPECT_FALSE(saved.isActive(0));
}

TEST_F(QuitSequenceTest, SecondRequestExitsAtOnceWhileSleepIsStillBeingRestored) {
    startSession();
    // The helper's pmset now takes a while, so the sleep step is still
    // under way when the second request comes.
    platform::StandInState(platform::platformRoot(), "pmset").update([](nlohmann::json& pmset) {
        pmset["knobs"]["delaySeconds"] = 2;
    });
    openChallenge();
    QuitSequence quit(state, tracingHooks());

    quit.request();
    ASSERT_TRUE(executor.runUntil([&] { return trace.size() == 3; }, seconds(15)));
    quit.request();
    EXPECT_EQ(trace.back(), "exit now (awake)");
    EXPECT_FALSE(finished);

    // What a real exit would have cut short, ended here for a clean test.
    ASSERT_TRUE(executor.runUntil([&] { return finished; }, seconds(15)));
}

TEST_F(QuitSequenceTest, ASessionStartAcceptedBeforeTheQuitLeavesSleepRestored) {
    // Its DISABLE is still on the way when the quit comes.
    platform::StandInState(platform::platformRoot(), "pmset").update([](nlohmann::json& pmset) {
        pmset["knobs"]["delaySeconds"] = 1;
    });
    auto starting = spawn(executor, state->session().start(1800));
    executor.runUntilIdle();
    auto late = spawn(executor, state->session().start(3600));
    QuitSequence quit(state, tracingHooks());
    quit.request();

    ASSERT_TRUE(executor.runUntil([&] { return finished && starting.isDone() && late.isDone(); }, seconds(30)));
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_FALSE(state->session().snapshot().value().isActive());
    // Nothing of the session is left to resume at the next launch.
    EXPECT_EQ(state->session().config().value().isAwake, false);
}

// The helper is held up (stopped) while a session's DISABLE waits in it, and
// the user quits: the quit's ENABLE times out too and waits behind it. Once
// the helper goes on, sleep is back every time, and the quit has left the
// record that the next launch gives sleep back by, had the helper never gone
// on.
TEST_F(QuitSequenceTest, AQuitWhileTheHelperIsHeldUpLeavesSleepEnabledOnceItGoesOn) {
    constexpr int kRounds = 5;
    constexpr double kHelperTimeoutSeconds = 0.5;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        finished = false;
        makeState(kHelperTimeoutSeconds);
        ASSERT_TRUE(testing::stopProcess(helperPid(), testing::kHangLimit));
        auto starting = spawn(executor, state->session().start(1800));
        executor.runUntilIdle();
        QuitSequence quit(state, tracingHooks());
        quit.request();
        const bool ended = executor.runUntil([&] { return finished && starting.isDone(); }, seconds(30));
        ASSERT_EQ(::kill(helperPid(), SIGCONT), 0);
        ASSERT_TRUE(ended);
        EXPECT_TRUE(state->session().config().value().isAwake) << "no record of the sleep still owed";

        // A reading comes after both switches, so it is answered once they
        // ran, however long a busy machine takes for that.
        const HelperClient reader(executor, (root().parent_path() / "helper.sock").string(),
                                  testing::kHangLimitSeconds);
        EXPECT_EQ(reader.exchange("STATUS"), "0");
        EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    }
}

TEST_F(QuitSequenceTest, ControlSocketIsGoneEvenWhenTheServerNeverListened) {
    // One byte beyond what a socket address holds on the Mac.
    const std::string base = configDir().string() + "/";
    const std::string name = "/control.sock";
    ASSERT_LT(base.size() + name.size(), 104U);
    const fs::path folder = base + std::string(104 - base.size() - name.size(), 'x');
    fs::create_directories(folder);
    const std::string path = folder.string() + name;
    ASSERT_EQ(path.size(), 104U);
    // A socket file nobody listens on, as an earlier run leaves it; Linux
    // takes the path the Mac's address could not.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    const platform::FileDescriptor stale(::socket(AF_UNIX, SOCK_STREAM, 0));
    ASSERT_EQ(::bind(stale.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);

    AppControlServer server(path, executor, [](std::string) -> Task<std::string> { co_return ""; });
    EXPECT_FALSE(server.start());
    QuitSequence::Hooks hooks = tracingHooks();
    hooks.stopControlServer = [&server] { server.stop(); };
    QuitSequence quit(state, hooks);

    quit.request();
    ASSERT_TRUE(executor.runUntil([&] { return finished; }, seconds(15)));
    EXPECT_FALSE(fs::exists(path));
}

} // namespace
} // namespace qvn
