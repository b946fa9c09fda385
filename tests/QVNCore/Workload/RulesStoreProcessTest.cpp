// The rules store over real processes and the taskpolicy stand-in: what it
// demotes is undone on quit, and after a crash by the next start.

#include "QVNCore/Async/Detached.hpp"
#include "platform/Posix.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/WaitList.hpp"
#include "QVNCore/Process/ProcessTree.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Workload/RulesStore.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/PlatformFixture.hpp"

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace qvn {
namespace {

using testing::FakeAppBundle;
using testing::plistText;

// Runs taskpolicy on the calling thread: a forked child has no worker threads.
class BlockingTaskpolicy final : public TaskpolicyRunning {
public:
    explicit BlockingTaskpolicy(MainExecutor& executor) : runner_(executor) {}
    // Nothing in this body waits: applySync() yields the result before the coroutine returns, so a
    // tick can run to its end inside runUntilIdle() alone.
    Task<bool> apply(RuleMode mode, pid_t pid) override { co_return runner_.applySync(mode, pid); }
    bool applySync(RuleMode mode, pid_t pid) override { return runner_.applySync(mode, pid); }

private:
    TaskpolicyRunner runner_;
};

// Holds every eco run until the test opens it: the state the start's restore
// leaves can be read before the first tick demotes the app again, however
// slowly the machine runs.
class GatedTaskpolicy final : public TaskpolicyRunning {
public:
    explicit GatedTaskpolicy(MainExecutor& executor) : runner_(executor), opened_(executor) {}
    // Only eco is held. A full run, such as the one that undoes a crash, passes straight through,
    // and the loop checks open_ again after each wake.
    Task<bool> apply(RuleMode mode, pid_t pid) override {
        while (mode == RuleMode::eco && !open_) co_await opened_.wait();
        co_return co_await runner_.apply(mode, pid);
    }
    bool applySync(RuleMode mode, pid_t pid) override { return runner_.applySync(mode, pid); }
    // open_ must be set before the wake, or a resumed waiter would find the gate still shut and
    // wait again.
    void open() {
        open_ = true;
        opened_.wakeAll();
    }

private:
    TaskpolicyRunner runner_;
    WaitList opened_;
    bool open_ = false;
};

class RulesStoreProcessTest : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        const std::string suffix = testing::uniqueSuffix();
        bundleId_ = "com.qvn.test.rules" + suffix;
        bundle_ = std::make_unique<FakeAppBundle>(home(), "Ruled" + suffix,
                                                  plistText("CFBundleIdentifier", bundleId_) +
                                                      plistText("CFBundleExecutable", "Ruled" + suffix));
        app_ = bundle_->launch();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a test makes a store that reads it.
        std::ofstream(RulesStore::defaultRulesURL())
            << R"({"rules":{")" << bundleId_ << R"(":{"mode":"eco","name":"Ruled"}}})";
    }

    // Every store made here uses the same two default paths, which is how a second store finds
    // what an earlier one wrote to the applied file.
    std::unique_ptr<RulesStore> makeStore(std::shared_ptr<TaskpolicyRunning> runner) {
        return std::make_unique<RulesStore>(executor, RulesStore::defaultRulesURL(), RulesStore::defaultAppliedURL(),
                                            std::move(runner), std::make_shared<LibprocProcessTree>(),
                                            std::make_shared<WorkspaceAppListing>());
    }

    template <class T>
    void finish(Task<T> task) {
        auto handle = spawn(executor, std::move(task));
        EXPECT_TRUE(executor.runUntil([&] { return handle.isDone(); }));
    }

    // A file that does not exist yet reads as empty text, so a test can poll for content while
    // another process is still starting.
    std::string appliedText() const {
        try {
            return readWholeFile(RulesStore::defaultAppliedURL());
        } catch (const std::exception&) {
            return "";
        }
    }
    std::string appPidEco() const { return R"({")" + std::to_string(app_->pid()) + R"(":"eco"})"; }

    ManualExecutor executor;
    std::string bundleId_;
    std::unique_ptr<FakeAppBundle> bundle_;
    std::unique_ptr<testing::ChildGroup> app_;
};

TEST_F(RulesStoreProcessTest, RestoreAllGivesTheDemotedAppBackOnQuit) {
    auto store = makeStore(std::make_shared<TaskpolicyRunner>(executor));
    finish(store->tick(std::nullopt));
    // The policy is read from the kernel, so the check does not lean on the store's own records.
    EXPECT_EQ(::sched_getscheduler(app_->pid()), SCHED_IDLE);
    EXPECT_EQ(appliedText(), appPidEco());

    finish(store->restoreAll());
    EXPECT_EQ(::sched_getscheduler(app_->pid()), SCHED_OTHER);
    EXPECT_EQ(appliedText(), "{}");
}

TEST_F(RulesStoreProcessTest, TheNextStartUndoesWhatACrashedStoreLeftAtEco) {
    // The child inherits a copy of the fixture, including the launched app's pid, and works on the
    // same files as the parent.
    const pid_t crashed = ::fork();
    ASSERT_GE(crashed, 0);
    if (crashed == 0) {
        auto store = makeStore(std::make_shared<BlockingTaskpolicy>(executor));
        auto tick = spawn(executor, store->tick(std::nullopt));
        executor.runUntilIdle();
        // The child must not return from the test body: it would carry on with the parent's test
        // run. Pausing also keeps its store from being destroyed, so SIGKILL ends it with the app
        // still demoted.
        for (;;) ::pause();
    }
    // The result is kept and asserted after the kill, so a timeout here does not leave the child
    // paused for good.
    const bool demoted = testing::waitUntil([&] { return appliedText() == appPidEco(); });
    ::kill(crashed, SIGKILL);
    platform::waitForExit(crashed);
    ASSERT_TRUE(demoted) << appliedText();
    EXPECT_EQ(::sched_getscheduler(app_->pid()), SCHED_IDLE);

    const auto runner = std::make_shared<GatedTaskpolicy>(executor);
    auto store = makeStore(runner);
    store->restoreStaleInBackground();
    auto tick = spawn(executor, store->tick(std::nullopt));
    // The applied file disappears once the crash restoration is finished. The tick's own eco run
    // is held at the gate, so the file cannot be written anew before the checks below.
    ASSERT_TRUE(executor.runUntil([&] { return !std::filesystem::exists(RulesStore::defaultAppliedURL()); }));
    EXPECT_FALSE(tick.isDone());
    EXPECT_EQ(::sched_getscheduler(app_->pid()), SCHED_OTHER);

    runner->open();
    EXPECT_TRUE(executor.runUntil([&] { return tick.isDone(); }));
    // The rule still stands, so once the gate opens the waiting tick demotes the app again and
    // lists it anew.
    EXPECT_EQ(::sched_getscheduler(app_->pid()), SCHED_IDLE);
    EXPECT_EQ(appliedText(), appPidEco());
    finish(store->restoreAll());
}

} // namespace
} // namespace qvn
