/*
 * Checks a timer that calls back at multiples of its interval, counted from its start. It works by
 * posting one delayed job at a time on an executor, and each job schedules the next.
 * ManualExecutor covers punctual ticks, while LateExecutor runs the job at a time the test picks,
 * to show how the timer makes up for delay. Stopping or destroying the timer ends the ticks, even
 * from inside one.
 */
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;

TEST(RepeatingTimer, TicksEveryIntervalUntilDestroyed) {
    ManualExecutor executor;
    std::vector<Duration> ticks;
    {
        RepeatingTimer timer(executor, 1s, [&] { ticks.push_back(executor.now() - TimePoint{}); });
        EXPECT_TRUE(timer.isActive());
        executor.runUntilIdle();
        EXPECT_TRUE(ticks.empty());
        // Reaches the ticks at 1, 2 and 3 s but not the one at 4 s. The timer then goes out of
        // scope, so the further 10 s add none.
        executor.advance(3500ms);
    }
    executor.advance(10s);
    EXPECT_EQ(ticks, (std::vector<Duration>{1s, 2s, 3s}));
}

// An executor whose clock the test sets, to run a timer's job late.
class LateExecutor final : public Executor {
public:
    void post(Job job) override { postAfter(Duration::zero(), std::move(job)); }
    void postAfter(Duration delay, Job job) override {
        delays.push_back(delay);
        // There is a single slot, so a second post would replace the first; that is enough for a
        // timer with one job outstanding.
        pending = std::move(job);
    }
    TimePoint now() const override { return clock; }

    void runAt(Duration sinceStart) {
        clock = TimePoint{} + sinceStart;
        // The slot is emptied before the call because the job posts its successor into it;
        // clearing it afterwards would throw that successor away.
        std::exchange(pending, nullptr)();
    }

    TimePoint clock{};
    std::vector<Duration> delays;
    Job pending;
};

TEST(RepeatingTimer, KeepsItsGridWhenLateAndSkipsMissedTicks) {
    LateExecutor executor;
    int ticks = 0;
    RepeatingTimer timer(executor, 1s, [&] { ++ticks; });
    executor.runAt(1300ms);  // 0.3 s late: the next tick stays at 2 s
    executor.runAt(4500ms);  // the ticks at 3 s and 4 s are skipped: the next is at 5 s
    EXPECT_EQ(ticks, 2);
    // The first wait is the full interval. Then 2 s - 1.3 s leaves 700 ms, and 5 s - 4.5 s leaves
    // 500 ms.
    EXPECT_EQ(executor.delays, (std::vector<Duration>{1s, 700ms, 500ms}));
    timer.stop();
    EXPECT_FALSE(timer.isActive());
    // The job posted before stop() is still in the slot, and running it must not tick.
    executor.runAt(5s);
    EXPECT_EQ(ticks, 2);
}

TEST(RepeatingTimer, ATickMayStopItsOwnTimer) {
    ManualExecutor executor;
    int count = 0;
    std::optional<RepeatingTimer> timer;
    timer.emplace(executor, 1s, [&] {
        if (++count == 2) {
            // Destroys the timer while its own callback is running. Without this, the 10 s advance
            // would give ten ticks.
            timer.reset();
        }
    });
    executor.advance(10s);
    EXPECT_EQ(count, 2);
}

TEST(RepeatingTimer, RefusesANonPositiveInterval) {
    ManualExecutor executor;
    EXPECT_THROW(RepeatingTimer(executor, 0s, [] {}), std::invalid_argument);
}

} // namespace
} // namespace qvn
