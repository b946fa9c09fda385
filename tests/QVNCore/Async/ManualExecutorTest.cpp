/*
 * Checks an executor that runs nothing by itself: posted jobs wait until the test drives it with
 * runUntilIdle, advance or runUntil. The tests post jobs that leave a mark in local variables,
 * drive the executor and compare the marks with what should have run by then. Delayed work depends
 * on the executor's own clock, which advance moves and the other two leave alone.
 */
#include "QVNCore/Async/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;

TEST(ManualExecutor, RunsPostedWorkInPostingOrderOnlyWhenAsked) {
    ManualExecutor executor;
    std::vector<int> order;
    for (int i = 0; i < 5; ++i) {
        executor.post([&order, i] { order.push_back(i); });
    }
    EXPECT_TRUE(order.empty());
    // The return value counts the jobs that ran.
    EXPECT_EQ(executor.runUntilIdle(), 5u);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(ManualExecutor, RunsWorkPostedByWorkInTheSameRun) {
    ManualExecutor executor;
    std::vector<std::string> order;
    executor.post([&] {
        order.push_back("first");
        executor.post([&] { order.push_back("posted by first"); });
    });
    // Queued before the run starts, so it goes ahead of the job that "first" posts while running.
    executor.post([&] { order.push_back("second"); });
    executor.runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));
}

TEST(ManualExecutor, AdvanceRunsDueWorkInTimeOrderWithTheClockAtEachDueTime) {
    const TimePoint start = TimePoint{} + 100s;
    ManualExecutor executor(start);
    std::vector<std::pair<std::string, Duration>> ran;
    auto record = [&](std::string name) {
        // The clock is read when the job runs, so each entry shows the time the job itself sees.
        return [&ran, &executor, start, name] { ran.emplace_back(name, executor.now() - start); };
    };
    executor.postAfter(3s, record("c"));
    executor.postAfter(1s, record("a"));
    executor.postAfter(3s, record("d"));  // same time as c, posted after it
    executor.postAfter(2s, [&] {
        // The extra call runs the recorder at once, so "b" is logged before either follow-up is
        // queued.
        record("b")();
        executor.postAfter(500ms, record("b+0.5"));
        executor.post(record("b+0"));
    });
    executor.postAfter(5s, record("late"));

    EXPECT_EQ(executor.runUntilIdle(), 0u);
    // Six jobs fall due by 4 s: a, b, c, d and the two that b posts. "b+0.5" is due at 2 + 0.5 =
    // 2.5 s, so work queued during the advance still counts if it falls inside the window.
    EXPECT_EQ(executor.advance(4s), 6u);
    EXPECT_EQ(executor.now(), start + 4s);
    const std::vector<std::pair<std::string, Duration>> expected = {
        {"a", 1s}, {"b", 2s}, {"b+0", 2s}, {"b+0.5", 2500ms}, {"c", 3s}, {"d", 3s}};
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(executor.pendingCount(), 1u);
    executor.advance(1s);
    EXPECT_EQ(ran.back(), (std::pair<std::string, Duration>{"late", 5s}));
}

TEST(ManualExecutor, NegativeDelaysCountAsZero) {
    ManualExecutor executor;
    bool ran = false;
    executor.postAfter(-5s, [&] { ran = true; });
    executor.runUntilIdle();
    EXPECT_TRUE(ran);
    EXPECT_EQ(executor.now(), TimePoint{});
}

TEST(ManualExecutor, RunUntilWaitsForWorkPostedFromAnotherThread) {
    ManualExecutor executor;
    bool delivered = false;
    std::thread worker([&] {
        std::this_thread::sleep_for(20ms);
        // The worker only posts; the flag is set by the job, which runUntil runs on the test's
        // thread, so a plain bool is enough.
        executor.post([&] { delivered = true; });
    });
    EXPECT_TRUE(executor.runUntil([&] { return delivered; }, 10s));
    worker.join();
}

TEST(ManualExecutor, RunUntilGivesUpAfterTheRealTimeLimitWithoutMovingTheClock) {
    ManualExecutor executor;
    bool ran = false;
    executor.postAfter(1s, [&] { ran = true; });
    const auto started = Clock::now();
    // The 30 ms are real time. The job is due at 1 s on the manual clock, which nobody moves, so
    // the condition can't come true.
    EXPECT_FALSE(executor.runUntil([&] { return ran; }, 30ms));
    EXPECT_GE(Clock::now() - started, 30ms);
    EXPECT_FALSE(ran);
    EXPECT_EQ(executor.now(), TimePoint{});
}

TEST(ManualExecutor, DropsQueuedWorkWhenDestroyed) {
    auto probe = std::make_shared<int>(0);
    {
        ManualExecutor executor;
        executor.postAfter(1s, [probe] { ++*probe; });
        // One owner is the local, the other the copy inside the queued job. A count of 1 after the
        // block shows that the job was destroyed, and the value 0 that it never ran.
        EXPECT_EQ(probe.use_count(), 2);
    }
    EXPECT_EQ(probe.use_count(), 1);
    EXPECT_EQ(*probe, 0);
}

} // namespace
} // namespace qvn
