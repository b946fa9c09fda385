/*
 * These tests check that each rule mode reaches a process through the taskpolicy tool, and that
 * the runner reports false whenever it was not applied. Some use a live child and read its
 * priority back; others swap in a script that records its arguments, so the exact command line can
 * be compared. Both entry points are covered: applySync returns the answer directly, while apply
 * is spawned on the manual executor and driven until it is done.
 */
#include "QVNCore/Workload/TaskpolicyRunner.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Workload/ProcessListing.hpp"
#include "support/ChildGroup.hpp"
#include "support/PlatformFixture.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace qvn {
namespace {

using testing::ChildGroup;

constexpr auto kToolPlace = "usr/sbin/taskpolicy";
constexpr auto kCallsPlace = "var/taskpolicy-calls";

// A process without a record gives -1, which matches neither 4 nor 31, so a vanished child fails
// the comparison.
std::int32_t priorityOf(pid_t pid) {
    const auto record = LibprocProcessListing().record(pid);
    return record ? record->priority : -1;
}

class TaskpolicyRunnerTest : public testing::PlatformFixture {
protected:
    // Replaces the stand-in with a script that writes down its arguments,
    // one run per line, and exits with `status`.
    void recordCalls(int status = 0) const {
        // Runs append to one file, so their order can be compared as a single string. The mode
        // bits make the script executable.
        writeRootFile(kToolPlace,
                      "#!/bin/sh\necho \"$*\" >> \"$QVN_PLATFORM_ROOT/" + std::string(kCallsPlace) + "\"\nexit " +
                          std::to_string(status) + "\n",
                      std::filesystem::perms(0755));
    }
    // No file reads as an empty string, so "the tool never ran" is simply a comparison with "".
    std::string calls() const { return readRootFile(kCallsPlace).value_or(""); }

    bool applyAsync(RuleMode mode, pid_t pid) {
        auto handle = spawn(executor, runner.apply(mode, pid));
        EXPECT_TRUE(executor.runUntil([&] { return handle.isDone(); }));
        // The result is asked for only once the handle is done; a timed-out run counts as false.
        return handle.isDone() && handle.result();
    }

    ManualExecutor executor;
    // Declared after the executor because it is built from it, and so also destroyed before it.
    TaskpolicyRunner runner{executor};
};

TEST_F(TaskpolicyRunnerTest, ModesMoveALiveProcessInAndOutOfTheBackgroundBand) {
    ChildGroup child({"/bin/sleep", "30"});
    // Eco stands before each of the other modes, so every 31 is a real move up from 4 and not a
    // leftover.
    const struct {
        RuleMode mode;
        std::int32_t priority;
    } steps[] = {
        {RuleMode::eco, 4}, {RuleMode::full, 31}, {RuleMode::eco, 4},
        {RuleMode::boost, 31}, {RuleMode::eco, 4}, {RuleMode::automatic, 31},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(runner.applySync(step.mode, child.pid())) << toString(step.mode);
        EXPECT_EQ(priorityOf(child.pid()), step.priority) << toString(step.mode);
    }
}

TEST_F(TaskpolicyRunnerTest, ApplyRunsOffTheMainThreadAndResumesOnTheExecutor) {
    ChildGroup child({"/bin/sleep", "30"});
    EXPECT_TRUE(applyAsync(RuleMode::eco, child.pid()));
    EXPECT_EQ(priorityOf(child.pid()), 4);
    EXPECT_TRUE(applyAsync(RuleMode::full, child.pid()));
    EXPECT_EQ(priorityOf(child.pid()), 31);
}

TEST_F(TaskpolicyRunnerTest, PassesEachModesArguments) {
    recordCalls();
    for (const RuleMode mode : allCases<RuleMode>()) EXPECT_TRUE(runner.applySync(mode, 4242));
    EXPECT_TRUE(applyAsync(RuleMode::boost, 4243));
    // Only eco passes -b. Boost ends at the same priority as full, so its extra -t 0 -l 0 shows
    // only here. The last line, with pid 4243, proves that the asynchronous path passes the same
    // arguments.
    EXPECT_EQ(calls(), "-B -p 4242\n-b -p 4242\n-B -p 4242\n-B -t 0 -l 0 -p 4242\n-B -t 0 -l 0 -p 4243\n");
}

TEST_F(TaskpolicyRunnerTest, GuardedPidsStartNothing) {
    recordCalls();
    for (const pid_t pid : {-7, 0, 1, ::getpid(), ::getppid()}) {
        for (const RuleMode mode : allCases<RuleMode>()) {
            EXPECT_FALSE(runner.applySync(mode, pid)) << pid;
            EXPECT_FALSE(applyAsync(mode, pid)) << pid;
        }
    }
    EXPECT_EQ(calls(), "");
}

TEST_F(TaskpolicyRunnerTest, NotAppliedWhenTheToolFailsOrIsMissing) {
    const pid_t ended = testing::pidOfEndedProcess();
    EXPECT_FALSE(runner.applySync(RuleMode::eco, ended));
    EXPECT_FALSE(applyAsync(RuleMode::full, ended));

    recordCalls(3);
    EXPECT_FALSE(runner.applySync(RuleMode::eco, 4242));
    EXPECT_FALSE(applyAsync(RuleMode::eco, 4242));
    // Both runs were recorded, so the false came from exit status 3 and not from a refusal to
    // start the tool.
    EXPECT_EQ(calls(), "-b -p 4242\n-b -p 4242\n");

    std::filesystem::remove(root() / kToolPlace);
    EXPECT_FALSE(runner.applySync(RuleMode::eco, 4242));
    EXPECT_FALSE(applyAsync(RuleMode::eco, 4242));
}

} // namespace
} // namespace qvn
