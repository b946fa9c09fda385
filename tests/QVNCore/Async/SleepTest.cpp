/*
 * Checks sleeping inside a coroutine, measured on the clock of the executor that is passed in, so
 * the tests move time with advance and need no real waiting. A sleep ends in one of three ways:
 * its time comes and the coroutine resumes, its token is cancelled and CancelledError is thrown at
 * the await, or the executor closes and the frame is destroyed without resuming. Whichever comes
 * first settles it, and later events must leave the coroutine alone.
 */
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/Sleep.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;

TEST(SleepFor, ResumesWhenTheExecutorsClockReachesTheEnd) {
    ManualExecutor executor;
    TimePoint wokeAt{};
    const auto handle = spawn(executor, [&]() -> Task<void> {
        co_await sleepFor(executor, 1500ms);
        wokeAt = executor.now();
    });
    // Starts the coroutine at time zero, so the sleep ends at exactly 1500 ms. The advance of 1499
    // ms stops just short of it, and one more millisecond completes it.
    executor.runUntilIdle();
    executor.advance(1499ms);
    EXPECT_FALSE(handle.isDone());
    executor.advance(1ms);
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(wokeAt, TimePoint{} + 1500ms);
}

TEST(SleepFor, ACancelledSleepResumesPromptlyWithCancelledError) {
    ManualExecutor executor;
    CancellationSource source;
    std::vector<std::string> log;
    const auto handle = spawn(executor, [&]() -> Task<void> {
        try {
            co_await sleepFor(executor, 1h, source.token());
            log.push_back("slept");
        } catch (const CancelledError&) {
            // Dividing one duration by another gives a plain number, here 10 s / 1 s = 10. The
            // time is that of the cancellation, not the end of the hour.
            log.push_back("cancelled at " + std::to_string((executor.now() - TimePoint{}) / 1s));
        }
    });
    executor.advance(10s);
    EXPECT_TRUE(log.empty());
    source.cancel();
    EXPECT_TRUE(log.empty());  // the resumption is posted, not run inside cancel()
    executor.runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"cancelled at 10"}));
    EXPECT_TRUE(handle.isDone());
    executor.advance(2h);  // the stale timer wakes nobody
    EXPECT_EQ(log.size(), 1u);
}

TEST(SleepFor, AnAlreadyCancelledTokenThrowsWithoutSuspending) {
    ManualExecutor executor;
    CancellationSource source;
    source.cancel();
    bool threw = false;
    spawn(executor, [&]() -> Task<void> {
        try {
            co_await sleepFor(executor, 1s, source.token());
        } catch (const CancelledError&) {
            threw = true;
        }
    });
    // The one job is the start of the coroutine. A sleep that had suspended first would have
    // needed another job to resume it.
    EXPECT_EQ(executor.runUntilIdle(), 1u);
    EXPECT_TRUE(threw);
}

TEST(SleepFor, ACompletedSleepIgnoresALaterCancellation) {
    ManualExecutor executor;
    CancellationSource source;
    int wakes = 0;
    const auto handle = spawn(executor, [&]() -> Task<void> {
        co_await sleepFor(executor, 1s, source.token());
        ++wakes;
        co_await sleepFor(executor, 1s);
        ++wakes;
    });
    executor.advance(1s);
    // The sleep tied to this token ended at 1 s and the coroutine is now in a second one without a
    // token, so the cancellation has nothing to interrupt and the second wake comes at 2 s.
    source.cancel();
    executor.advance(1s);
    EXPECT_EQ(wakes, 2);
    EXPECT_EQ(handle.error(), nullptr);
}

// The name is copied into the coroutine frame, while the executor and the log are references and
// have to outlive all three rounds.
Task<void> worker(ManualExecutor& executor, std::string name, Duration step, std::vector<std::string>& log) {
    for (int round = 1; round <= 3; ++round) {
        log.push_back(name + std::to_string(round) + " begins");
        co_await sleepFor(executor, step);
        log.push_back(name + std::to_string(round) + " ends");
    }
}

TEST(SleepFor, ASleepWhoseExecutorClosesEndsWithoutResumingAndALaterCancelDoesNothing) {
    struct FrameMarker {
        // A plain bool is enough, since the frame is destroyed on this thread, inside
        // executor.reset().
        bool* gone;
        ~FrameMarker() { *gone = true; }
    };
    auto executor = std::make_unique<ManualExecutor>();
    bool resumed = false;
    bool frameGone = false;
    // The token is supplied by spawn when it calls the lambda.
    const auto handle = spawn(*executor, [&](CancellationToken cancel) -> Task<void> {
        const FrameMarker marker{&frameGone};
        co_await sleepFor(*executor, 1s, cancel);
        resumed = true;
    });
    // Runs the coroutine up to its sleep, so that the executor is closed with a sleeper waiting on
    // it.
    executor->runUntilIdle();
    executor.reset();
    EXPECT_TRUE(frameGone);
    // The frame is already gone, so this must not try to wake it.
    handle.cancel();
    EXPECT_FALSE(resumed);
    ASSERT_TRUE(handle.isDone());
    EXPECT_THROW(handle.result(), CancelledError);
}

TEST(SleepFor, TwoTasksInterleaveExactlyAtTheirSuspensionPoints) {
    ManualExecutor executor;
    std::vector<std::string> log;
    spawn(executor, worker(executor, "a", 2s, log));
    spawn(executor, worker(executor, "b", 3s, log));
    // Just long enough for the slower worker, whose third sleep ends at 3 * 3 s = 9 s.
    executor.advance(9s);
    // Each segment between two awaits runs whole; the order is the order of
    // the due times (a at 2, 4, 6; b at 3, 6, 9), equal times in the order
    // the sleeps began (b's wake at 6 was set at 3, a's at 4).
    const std::vector<std::string> expected = {
        "a1 begins", "b1 begins",             // t=0
        "a1 ends", "a2 begins",               // t=2
        "b1 ends", "b2 begins",               // t=3
        "a2 ends", "a3 begins",               // t=4
        "b2 ends", "b3 begins", "a3 ends",    // t=6
        "b3 ends",                            // t=9
    };
    EXPECT_EQ(log, expected);
}

} // namespace
} // namespace qvn
