// The session store against the real qvn-helper on a private socket, with
// the platform root's sudo and pmset doing the switching.

#include "QVNCore/Async/ManualExecutor.hpp"
#include "platform/Posix.hpp"
#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/KeepAwake/SessionStore.hpp"
#include "support/ChildGroup.hpp"
#include "support/PlatformFixture.hpp"
#include "support/ProcessWait.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <pwd.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

class ACPower final : public PowerReading {
public:
    Task<PowerSnapshot> snapshot() override { co_return PowerSnapshot{true, 100}; }
};

// For a forked child, where the worker threads of the parent do not exist:
// the exchange runs inline.
class InlineHelper final : public HelperSending {
public:
    InlineHelper(MainExecutor& executor, const fs::path& socket) : client_(executor, socket.string()) {}
    Task<std::string> send(std::string command) override { co_return client_.exchange(command); }

private:
    HelperClient client_;
};

// A client whose time-out the test can shorten while it holds the helper
// stopped, and lengthen again for exchanges that must go through on a busy
// machine.
class AdjustableHelper final : public HelperSending {
public:
    AdjustableHelper(MainExecutor& executor, const fs::path& socket) : executor_(executor), socket_(socket.string()) {}
    void setTimeout(double seconds) { client_ = std::make_unique<HelperClient>(executor_, socket_, seconds); }
    Task<std::string> send(std::string command) override { return client_->send(std::move(command)); }

private:
    MainExecutor& executor_;
    std::string socket_;
    std::unique_ptr<HelperClient> client_ = std::make_unique<HelperClient>(executor_, socket_);
};

// A child process that this test kills, reaped however the test ends.
class KilledChild {
public:
    explicit KilledChild(pid_t pid) : pid_(pid) {}
    ~KilledChild() { kill(); }
    KilledChild(const KilledChild&) = delete;
    KilledChild& operator=(const KilledChild&) = delete;

    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        platform::waitForExit(pid_);
        pid_ = -1;
    }

private:
    pid_t pid_;
};

class SessionHelperIntegration : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        writeRootFile("etc/sudoers.d/quorvane-app-native-pmset",
                      std::string(::getpwuid(::getuid())->pw_name) + " ALL=(ALL) NOPASSWD: /usr/bin/pmset\n",
                      fs::perms::owner_read | fs::perms::group_read);
        startHelper();
    }

    // A helper of its own, in place of the one before (which is killed).
    void startHelper() {
        helperProcess_.reset();
        helperProcess_ = std::make_unique<testing::ChildGroup>(
            std::vector<std::string>{QVN_BUILD_BIN_DIR "/qvn-helper", "--socket", socketPath().string()});
        ASSERT_TRUE(testing::waitUntil([&] { return sleepDisabledByHelper().has_value(); }, seconds(10)));
    }

    void TearDown() override {
        helperProcess_.reset();
        PlatformFixture::TearDown();
    }

    fs::path socketPath() const { return root().parent_path() / "helper.sock"; }
    pid_t helperPid() const { return helperProcess_->pid(); }

    // The helper's reply, asked from this thread. It may come only after
    // whatever waited in the helper has run, on a machine whose every core
    // is busy: the exchange waits as long as a hang takes to show.
    std::string ask(std::string_view word) {
        return HelperClient(blockingOnly_, socketPath().string(), testing::kHangLimitSeconds).exchange(word);
    }

    // What the helper answers to STATUS, or nothing while it does not serve.
    std::optional<std::string> sleepDisabledByHelper() {
        try {
            return ask("STATUS");
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // The flag as the platform's own pmset reports it.
    static std::optional<std::string> sleepDisabled() {
        return pmsetValue(BoundedProcess::run("/usr/bin/pmset", {"-g"}, 10).stdoutText, "SleepDisabled");
    }

    static nlohmann::json savedConfig() {
        std::ifstream stream(AppConfig::defaultStoreURL());
        return stream ? nlohmann::json::parse(stream) : nlohmann::json();
    }

    std::shared_ptr<SessionStore> makeStore(ManualExecutor& executor, std::shared_ptr<HelperSending> helper) {
        return SessionStore::create(
            executor, {std::move(helper), AppConfig::defaultStoreURL(), std::make_shared<ACPower>(),
                       std::make_shared<DisplayAssertion>(), std::make_shared<NoopNotifier>(),
                       [&executor] { return WallTime{} + seconds(1'800'000'000) + (executor.now() - TimePoint{}); },
                       60, true});
    }

    template <class T>
    static bool runToEnd(ManualExecutor& executor, const SpawnHandle<T>& handle) {
        return executor.runUntil([&] { return handle.isDone(); }, seconds(15));
    }

private:
    ManualExecutor blockingOnly_;
    std::unique_ptr<testing::ChildGroup> helperProcess_;
};

TEST_F(SessionHelperIntegration, ATimedSessionDisablesSleepCountsDownAndGivesSleepBack) {
    ManualExecutor executor;
    auto store = makeStore(executor, std::make_shared<HelperClient>(executor, socketPath().string()));
    EXPECT_EQ(sleepDisabled(), "0");

    const auto starting = spawn(executor, store->start(3));
    ASSERT_TRUE(runToEnd(executor, starting));
    EXPECT_NO_THROW(starting.result());
    EXPECT_EQ(sleepDisabled(), "1");
    EXPECT_EQ(savedConfig()["remaining"], 3);

    for (const int remaining : {2, 1}) {
        executor.advance(seconds(1));
        EXPECT_EQ(savedConfig()["remaining"], remaining);
        EXPECT_EQ(savedConfig()["isAwake"], true);
    }
    executor.advance(seconds(1));
    ASSERT_TRUE(executor.runUntil([&] { return savedConfig()["isAwake"] == false; }, seconds(15)));
    EXPECT_EQ(sleepDisabled(), "0");
    EXPECT_FALSE(store->lastError());
    EXPECT_EQ(store->snapshot(), SessionSnapshot{});
}

// The helper dies while it gives sleep back: the stop cannot know whether
// the switch happened, so it reports the helper's silence instead of success,
// and leaves the record by which the next launch gives sleep back.
TEST_F(SessionHelperIntegration, AStopWhoseHelperDiesMidEnableKeepsTheErrorAndTheRecord) {
    ManualExecutor executor;
    auto store = makeStore(executor, std::make_shared<HelperClient>(executor, socketPath().string()));
    ASSERT_TRUE(runToEnd(executor, spawn(executor, store->start(600))));
    ASSERT_EQ(sleepDisabled(), "1");

    // pmset now hangs on the switch back, after leaving a mark.
    const fs::path mark = root().parent_path() / "enable-started";
    fs::rename(root() / "usr/bin/pmset", root() / "usr/bin/pmset-real");
    writeRootFile("usr/bin/pmset",
                  "#!/bin/sh\n"
                  "if [ \"$*\" = \"-a disablesleep 0\" ]; then : > '" + mark.string() + "'; exec sleep 30; fi\n"
                  "exec '" + (root() / "usr/bin/pmset-real").string() + "' \"$@\"\n",
                  fs::perms(0755));

    const auto stopping = spawn(executor, store->stop(""));
    executor.runUntilIdle();
    ASSERT_TRUE(testing::waitUntil([&] { return fs::exists(mark); }));
    ::kill(helperPid(), SIGKILL);
    ASSERT_TRUE(runToEnd(executor, stopping));

    EXPECT_EQ(store->lastError(), "Quorvane helper closed the connection without a reply.");
    EXPECT_EQ(store->snapshot(), SessionSnapshot{});
    EXPECT_EQ(savedConfig()["isAwake"], true);
    EXPECT_EQ(savedConfig()["remaining"], 0);
    store.reset();

    fs::rename(root() / "usr/bin/pmset-real", root() / "usr/bin/pmset");
    startHelper();
    ASSERT_EQ(sleepDisabled(), "1");
    ManualExecutor relaunched;
    store = makeStore(relaunched, std::make_shared<HelperClient>(relaunched, socketPath().string()));
    ASSERT_TRUE(runToEnd(relaunched, spawn(relaunched, store->resumeIfNeeded())));
    EXPECT_EQ(sleepDisabled(), "0");
    EXPECT_EQ(savedConfig()["isAwake"], false);
    EXPECT_FALSE(store->lastError());
}

// The user quits while a start waits on a helper that is held up: the start's
// DISABLE and the quit's ENABLE both time out and wait in the helper. Once it
// goes on, it carries them out in the order they came, so sleep is back,
// every time; the record the quit left is there for the next launch all the
// same.
TEST_F(SessionHelperIntegration, AQuitWhileTheHelperIsHeldUpLeavesSleepEnabledOnceItGoesOn) {
    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ManualExecutor executor;
        const auto helper = std::make_shared<AdjustableHelper>(executor, socketPath());
        auto store = makeStore(executor, helper);
        helper->setTimeout(0.5);
        ASSERT_TRUE(testing::stopProcess(helperPid(), testing::kHangLimit));
        const auto starting = spawn(executor, store->start(600));
        const bool started = runToEnd(executor, starting);
        const bool quit = started && runToEnd(executor, spawn(executor, store->shutdown()));
        ::kill(helperPid(), SIGCONT);
        ASSERT_TRUE(quit);
        EXPECT_ANY_THROW(starting.result());
        EXPECT_EQ(savedConfig()["isAwake"], true);
        EXPECT_EQ(savedConfig()["remaining"], 0);

        // STATUS comes last, so it is answered once both have run.
        EXPECT_EQ(ask("STATUS"), "0");
        EXPECT_EQ(sleepDisabled(), "0");
        store.reset();
        ASSERT_EQ(ask("DISABLE"), "OK");
        ManualExecutor relaunched;
        store = makeStore(relaunched, std::make_shared<HelperClient>(relaunched, socketPath().string()));
        ASSERT_TRUE(runToEnd(relaunched, spawn(relaunched, store->resumeIfNeeded())));
        EXPECT_EQ(sleepDisabled(), "0");
        EXPECT_EQ(savedConfig()["isAwake"], false);
    }
}

// A launch gives back the sleep the last run still owed while the helper is
// held up, and the user starts a session and quits before any of it is
// answered. The launch's ENABLE times out while the session still runs: it
// must not say DISABLE again once the quit has asked for sleep back, or the
// helper would carry that out last.
TEST_F(SessionHelperIntegration, ALaunchGivingBackOwedSleepBesideAStartAndAQuitLeavesSleepEnabled) {
    ManualExecutor executor;
    const auto helper = std::make_shared<AdjustableHelper>(executor, socketPath());
    helper->setTimeout(0.5);
    auto store = makeStore(executor, helper);
    // Sleep owed: a session's quit that the stopped helper never answered.
    ASSERT_TRUE(runToEnd(executor, spawn(executor, store->start(600))));
    ASSERT_TRUE(testing::stopProcess(helperPid(), testing::kHangLimit));
    const bool owed = runToEnd(executor, spawn(executor, store->shutdown()));
    ::kill(helperPid(), SIGCONT);
    ASSERT_TRUE(owed);
    ASSERT_EQ(savedConfig()["isAwake"], true);
    ASSERT_EQ(ask("STATUS"), "0");

    store = makeStore(executor, helper);
    ASSERT_TRUE(testing::stopProcess(helperPid(), testing::kHangLimit));
    const auto resuming = spawn(executor, store->resumeIfNeeded());
    const auto starting = spawn(executor, store->start(600));
    executor.runUntilIdle();
    const auto quitting = spawn(executor, store->shutdown());
    const bool ended = executor.runUntil(
        [&] { return resuming.isDone() && starting.isDone() && quitting.isDone(); }, seconds(30));
    ::kill(helperPid(), SIGCONT);
    ASSERT_TRUE(ended);

    // STATUS comes last, so it is answered once everything before it ran.
    EXPECT_EQ(ask("STATUS"), "0");
    EXPECT_EQ(sleepDisabled(), "0");
    EXPECT_EQ(savedConfig()["isAwake"], true);
}

// The helper stalls while it takes a DISABLE: the start times out and the
// session stays idle, but the helper carries the switch out once it goes on.
// Sleep comes back as soon as the helper answers again, whether the next
// health tick or quit asks first.
TEST_F(SessionHelperIntegration, ADisableThatGotNoReplyIsUndoneOnceTheHelperAnswers) {
    const std::vector<std::pair<const char*, Task<void> (*)(SessionStore&)>> settlers = {
        {"health tick",
         [](SessionStore& store) -> Task<void> {
             Task<std::optional<std::string>> settling = store.giveBackOwedSleep();
             const std::optional<std::string> stalled = co_await std::move(settling);
             EXPECT_EQ(stalled, std::nullopt) << "the helper answers again";
         }},
        {"quit", [](SessionStore& store) { return store.shutdown(); }},
    };
    for (const auto& [name, settle] : settlers) {
        SCOPED_TRACE(name);
        ManualExecutor executor;
        const auto helper = std::make_shared<AdjustableHelper>(executor, socketPath());
        auto store = makeStore(executor, helper);
        helper->setTimeout(1.0);
        ASSERT_TRUE(testing::stopProcess(helperPid(), testing::kHangLimit));
        const auto starting = spawn(executor, store->start(600));
        const bool finished = runToEnd(executor, starting);
        ::kill(helperPid(), SIGCONT);
        helper->setTimeout(10.0);
        ASSERT_TRUE(finished);
        EXPECT_ANY_THROW(starting.result());
        EXPECT_EQ(store->snapshot(), SessionSnapshot{});
        ASSERT_TRUE(testing::waitUntil([] { return sleepDisabled() == "1"; }, seconds(15)));

        ASSERT_TRUE(runToEnd(executor, spawn(executor, settle(*store))));
        EXPECT_EQ(sleepDisabled(), "0");
        // Settled once: a later tick asks nothing more.
        ASSERT_EQ(ask("DISABLE"), "OK");
        ASSERT_TRUE(runToEnd(executor, spawn(executor, store->giveBackOwedSleep())));
        EXPECT_EQ(sleepDisabled(), "1");
        ASSERT_EQ(ask("ENABLE"), "OK");
    }
}

// The app is killed mid-session; the next launch finds the session on disk,
// resumes it where it was and has sleep disabled again.
TEST_F(SessionHelperIntegration, AKilledSessionResumesAtTheNextLaunch) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ManualExecutor executor;
        auto store = makeStore(executor, std::make_shared<InlineHelper>(executor, socketPath()));
        spawn(executor, store->start(600));
        executor.runUntilIdle();
        // Four ticks: the fifth would send DISABLE again, racing the test's ENABLE.
        executor.advance(seconds(4));
        for (;;) ::pause();
    }
    KilledChild child(pid);
    ASSERT_TRUE(testing::waitUntil([] { return savedConfig()["remaining"] == 596; }, seconds(15)));
    EXPECT_EQ(sleepDisabled(), "1");
    child.kill();

    // As after a restart of the Mac: sleep is enabled again.
    ASSERT_EQ(ask("ENABLE"), "OK");
    ASSERT_EQ(sleepDisabled(), "0");

    ManualExecutor executor;
    auto store = makeStore(executor, std::make_shared<HelperClient>(executor, socketPath().string()));
    EXPECT_EQ(store->snapshot(), (SessionSnapshot{SessionKind::timed, 596, 600}));
    ASSERT_TRUE(runToEnd(executor, spawn(executor, store->resumeIfNeeded())));
    EXPECT_EQ(sleepDisabled(), "1");
    EXPECT_FALSE(store->lastError());
    executor.advance(seconds(1));
    EXPECT_EQ(savedConfig()["remaining"], 595);

    ASSERT_TRUE(runToEnd(executor, spawn(executor, store->stop(""))));
    EXPECT_EQ(sleepDisabled(), "0");
}

} // namespace
} // namespace qvn
