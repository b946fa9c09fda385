/*
 * Checks that blocking work awaited from a coroutine runs on a worker thread, while the coroutine
 * itself carries on through its executor. The callable's result or exception travels back to the
 * co_await, and the test's thread drives the resumption with runUntil. State touched by workers
 * while the test looks at it is atomic; state touched only after the await stays on the test's
 * thread.
 */
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/OffMain.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

namespace qvn {
namespace {

using namespace std::chrono_literals;

TEST(OffMain, RunsOnAWorkerAndResumesOnTheExecutorWithTheResult) {
    ManualExecutor executor;
    const auto mainThread = std::this_thread::get_id();
    std::thread::id workerThread;
    std::thread::id resumedOn;
    const auto handle = spawn(executor, [&]() -> Task<std::string> {
        std::string text = co_await offMain(executor, [&] {
            workerThread = std::this_thread::get_id();
            return std::string("from the worker");
        });
        resumedOn = std::this_thread::get_id();
        co_return text;
    });
    ASSERT_TRUE(executor.runUntil([&] { return handle.isDone(); }, 10s));
    EXPECT_EQ(handle.result(), "from the worker");
    EXPECT_NE(workerThread, mainThread);
    EXPECT_EQ(resumedOn, mainThread);
}

// Tells when the coroutine frame that holds it is destroyed.
struct FrameMarker {
    // Atomic because the frame is destroyed on the worker while the test's thread polls the flag.
    std::atomic<bool>* gone;
    ~FrameMarker() { *gone = true; }
};

TEST(OffMain, WorkThatEndsAfterItsExecutorClosedResumesNothingAndFreesTheFrames) {
    auto executor = std::make_unique<ManualExecutor>();
    std::atomic<bool> started{false};
    std::atomic<bool> resumed{false};
    std::atomic<bool> frameGone{false};
    std::promise<void> release;
    // Keeps the worker inside its job until the promise is set, so the executor is certain to be
    // gone before the work ends.
    const std::shared_future<void> released = release.get_future().share();
    const auto inner = [&]() -> Task<void> {
        const FrameMarker marker{&frameGone};
        co_await offMain(*executor, [&] {
            started = true;
            released.wait();
        });
        resumed = true;
    };
    // The extra level gives two frames to free: the inner one with the marker and the outer one
    // the handle reports on.
    const auto handle = spawn(*executor, [&]() -> Task<void> { co_await inner(); });
    ASSERT_TRUE(executor->runUntil([&] { return started.load(); }, 10s));
    // Closes the executor while the worker is still blocked. From here there is no runUntil to
    // wait with, so the loop below polls with short sleeps.
    executor.reset();
    release.set_value();
    const auto deadline = Clock::now() + 10s;
    // The worker destroys the inner frame first and marks the handle ended
    // only when it reaches the outer one.
    while (!(frameGone && handle.isDone()) && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(frameGone);
    EXPECT_FALSE(resumed);
    ASSERT_TRUE(handle.isDone());
    // A coroutine destroyed before it finished has no value, so asking for its result throws.
    EXPECT_THROW(handle.result(), CancelledError);
}

TEST(OffMain, RethrowsTheWorkersExceptionAtTheAwait) {
    ManualExecutor executor;
    std::string caught;
    const auto handle = spawn(executor, [&]() -> Task<void> {
        try {
            // The return type is spelled out because a body that only throws would be deduced as
            // void.
            co_await offMain(executor, []() -> int { throw std::runtime_error("worker failed"); });
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
    });
    ASSERT_TRUE(executor.runUntil([&] { return handle.isDone(); }, 10s));
    EXPECT_EQ(caught, "worker failed");
}

TEST(OffMain, SeveralCallsRunAtOnceOnTheirOwnPool) {
    ManualExecutor executor;
    // Four threads for four calls; with fewer, arrived could not reach 4 while the first jobs hold
    // their threads.
    WorkerPool pool(4);
    std::atomic<int> arrived{0};
    int finished = 0;
    for (int i = 0; i < 4; ++i) {
        // The handle is dropped at once, and the coroutine still runs to its end.
        spawn(executor, [&]() -> Task<void> {
            // Each call waits for all four to be running, so they must overlap.
            co_await offMain(executor, pool, [&] {
                ++arrived;
                // Bounds the spin, so a pool that fails to overlap the calls makes the test fail
                // instead of hang.
                const auto deadline = Clock::now() + 10s;
                while (arrived < 4 && Clock::now() < deadline) {
                    std::this_thread::yield();
                }
            });
            // Runs after the resumption on the test's thread, so finished needs no atomic, unlike
            // arrived.
            ++finished;
        });
    }
    ASSERT_TRUE(executor.runUntil([&] { return finished == 4; }, 10s));
    EXPECT_EQ(arrived, 4);
}

} // namespace
} // namespace qvn
