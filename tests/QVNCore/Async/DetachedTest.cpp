/*
 * Checks what happens to a task handed to spawn: how its failure is reported, how cancelling
 * reaches it, and how long its captures and arguments live. A manual executor runs queued work
 * only when told to and moves time only by advance, so each test decides when the task starts and
 * wakes.
 */
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/Support/Log.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace qvn {
namespace {

using namespace std::chrono_literals;

Task<void> throwing() {
    throw std::runtime_error("boom");
    // Never reached, but its presence makes the function a coroutine, so the exception belongs to
    // the task and not to the call.
    co_return;
}

// The argument is copied into the coroutine's frame, so the use count tells whether the frame
// still exists, and the value whether the body ran.
Task<void> holding(std::shared_ptr<int> probe) {
    ++*probe;
    co_return;
}

TEST(Spawn, ReportsAnUnhandledExceptionOnStandardErrorAndKeepsIt) {
    ManualExecutor executor;
    const RecordingLogSink logged;
    const auto handle = spawn(executor, throwing());
    executor.runUntilIdle();
    const std::string printed = logged.text();
    EXPECT_EQ(printed, "[QVN] a spawned task ended with an exception: boom\n");
    ASSERT_TRUE(handle.isDone());
    // Logging does not use the exception up; the handle still rethrows it.
    EXPECT_THROW(handle.result(), std::runtime_error);
}

TEST(Spawn, ReportsADroppedHandlesExceptionToo) {
    ManualExecutor executor;
    const RecordingLogSink logged;
    spawn(executor, throwing());
    executor.runUntilIdle();
    EXPECT_NE(logged.text().find("[QVN] "), std::string::npos);
}

TEST(Spawn, CancelReachesTheFactorysTokenAndEndsQuietly) {
    ManualExecutor executor;
    bool woke = false;
    const RecordingLogSink logged;
    const auto handle = spawn(executor, [&](CancellationToken cancel) -> Task<void> {
        co_await sleepFor(executor, 1h, cancel);
        woke = true;
    });
    // Runs the task up to its sleep. No time passes, so it stays there until cancelled.
    executor.runUntilIdle();
    EXPECT_FALSE(handle.isDone());
    handle.cancel();
    executor.runUntilIdle();
    // Cancelling ends the sleep with CancelledError, which is an expected end and must not be
    // logged as a failure.
    EXPECT_EQ(logged.text(), "");
    ASSERT_TRUE(handle.isDone());
    EXPECT_FALSE(woke);
    EXPECT_THROW(handle.result(), CancelledError);
}

TEST(Spawn, KeepsACapturingLambdaAliveUntilItsTaskEnds) {
    ManualExecutor executor;
    auto shared = std::make_shared<std::string>("captured");
    std::string seen;
    const auto handle = spawn(executor, [shared, &executor, &seen]() -> Task<void> {
        co_await sleepFor(executor, 1s);
        seen = *shared;
    });
    // From here the lambda's capture is the only owner of the string. A coroutine reads captures
    // from the lambda object, so spawn has to keep that object until the task has woken and read
    // them.
    shared.reset();
    executor.advance(1s);
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(seen, "captured");
}

TEST(Spawn, AStartThatNeverRunsFreesTheTask) {
    auto probe = std::make_shared<int>(0);
    {
        ManualExecutor executor;
        spawn(executor, holding(probe));
        // One owner is the test, the other the frame of the task that is still waiting to start.
        // Destroying the executor must free that frame without running it.
        EXPECT_EQ(probe.use_count(), 2);
    }
    EXPECT_EQ(probe.use_count(), 1);
    EXPECT_EQ(*probe, 0);
}

} // namespace
} // namespace qvn
