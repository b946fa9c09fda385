/*
 * Checks a context that runs its jobs one at a time on top of another executor, either the manual
 * one or a pool of worker threads. Coroutines enter it through runOn, which runs a task there and
 * brings the result or exception back to the caller's executor. A task holds the context until it
 * really suspends, in a sleep or a resumeOn, and only then can another operation get in. The tests
 * read this off the order of log entries or off counters that would catch an overlap.
 */
#include "QVNCore/Async/BackgroundExecutor.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/ResumeOn.hpp"
#include "QVNCore/Async/SerialContext.hpp"
#include "QVNCore/Async/Sleep.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// A miniature Sampler: sample() runs without giving way; kill() gives way
// during its grace.
class Actor {
public:
    // The executors are held by reference, so both must outlive the actor.
    Actor(Executor& main, Executor& contextBase) : main_(main), context_(contextBase) {}

    // The name is taken by value and moved into the task, because the body starts later, when the
    // caller's argument may be gone.
    Task<int> sample(std::string name) { return runOn(context_, sampleInContext(std::move(name)), main_); }
    Task<void> kill(Duration grace) { return runOn(context_, killInContext(grace), main_); }
    Task<void> fail() { return runOn(context_, failInContext(), main_); }

    // Has no lock: entries are added by tasks running in the context, one at a time, and the tests
    // read it once those tasks are done.
    std::vector<std::string> log;

private:
    Task<int> sampleInContext(std::string name) {
        log.push_back(name + " begins");
        co_await step();
        co_await step();
        log.push_back(name + " ends");
        // The log length at the end of this call: 4 entries after the first sample, 8 after the
        // second.
        co_return static_cast<int>(log.size());
    }

    // A nested task is part of the same segment: it does not give way.
    Task<void> step() {
        log.push_back("step");
        co_return;
    }

    Task<void> killInContext(Duration grace) {
        log.push_back("SIGTERM");
        // Sleeping on the context frees it for other operations and brings the coroutine back into
        // it for the last entry.
        co_await sleepFor(context_, grace);
        log.push_back("SIGKILL");
    }

    Task<void> failInContext() {
        throw std::runtime_error("in the context");
        // Never reached, but it makes the function a coroutine. The exception is then kept in the
        // task and thrown at the await, not out of the call to fail().
        co_return;
    }

    Executor& main_;
    SerialContext context_;
};

TEST(SerialContext, RunsPostedJobsOneAtATimeInOrderOnItsBase) {
    ManualExecutor executor;
    SerialContext context(executor);
    std::vector<int> order;
    context.post([&] {
        order.push_back(1);
        context.post([&] { order.push_back(4); });
    });
    context.post([&] { order.push_back(2); });
    // Sits in the base queue behind the context's first job. The context asks the base for its
    // next turn only after that job, so 3 falls between 1 and 2.
    executor.post([&] { order.push_back(3); });
    executor.runUntilIdle();
    EXPECT_EQ(order, (std::vector<int>{1, 3, 2, 4}));  // one context job per base job
    EXPECT_EQ(context.now(), executor.now());
}

TEST(SerialContext, OperationsDoNotInterleaveBetweenSuspensionPoints) {
    ManualExecutor executor;
    Actor actor(executor, executor);
    const auto first = spawn(executor, actor.sample("first"));
    // Both samples are queued before either runs. Awaiting step() does not release the context, so
    // the second has to wait for the whole of the first.
    const auto second = spawn(executor, actor.sample("second"));
    executor.runUntilIdle();
    const std::vector<std::string> expected = {"first begins",  "step", "step", "first ends",
                                               "second begins", "step", "step", "second ends"};
    EXPECT_EQ(actor.log, expected);
    EXPECT_EQ(first.result(), 4);
    EXPECT_EQ(second.result(), 8);
}

TEST(SerialContext, AnotherOperationRunsWhileOneWaits) {
    ManualExecutor executor;
    Actor actor(executor, executor);
    const auto kill = spawn(executor, actor.kill(2s));
    // Takes the kill as far as its sleep. The clock does not move, so the sample below gets the
    // context during the grace.
    executor.runUntilIdle();
    const auto sample = spawn(executor, actor.sample("sample"));
    executor.runUntilIdle();
    EXPECT_TRUE(sample.isDone());
    EXPECT_FALSE(kill.isDone());
    executor.advance(2s);
    EXPECT_TRUE(kill.isDone());
    const std::vector<std::string> expected = {"SIGTERM", "sample begins", "step", "step", "sample ends", "SIGKILL"};
    EXPECT_EQ(actor.log, expected);
}

TEST(SerialContext, ExceptionsComeBackToTheCallerOnItsExecutor) {
    ManualExecutor executor;
    Actor actor(executor, executor);
    std::string caught;
    spawn(executor, [&]() -> Task<void> {
        try {
            co_await actor.fail();
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
    });
    executor.runUntilIdle();
    EXPECT_EQ(caught, "in the context");
}

TEST(SerialContext, StaysExclusiveOnWorkerThreads) {
    ManualExecutor executor;
    WorkerPool pool(4);
    BackgroundExecutor background(executor, pool);
    SerialContext context(background);
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<int> mainThreadRuns{0};
    const auto mainThread = std::this_thread::get_id();
    int finished = 0;
    // Kept in a local that outlives the runs: a coroutine made from a lambda reaches its captures
    // through the lambda object, which must therefore exist until the coroutine ends.
    auto operation = [&]() -> Task<void> {
        for (int i = 0; i < 3; ++i) {
            // Counts the operations between here and the decrement below; a value above 1 means
            // two of them were in the context together.
            if (++inside > 1) {
                ++overlaps;
            }
            if (std::this_thread::get_id() == mainThread) {
                ++mainThreadRuns;
            }
            std::this_thread::sleep_for(1ms);  // widen the window an overlap would need
            --inside;
            // Goes to the back of the context's queue, so the eight operations mix between rounds
            // and a round may continue on a different worker.
            co_await resumeOn(context);
        }
    };
    for (int i = 0; i < 8; ++i) {
        spawn(executor, [&]() -> Task<void> {
            co_await runOn(context, operation(), executor);
            ++finished;
        });
    }
    ASSERT_TRUE(executor.runUntil([&] { return finished == 8; }, 20s));
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(mainThreadRuns, 0);
}

TEST(SerialContext, SleepsOnTheClockOfItsBaseOffTheMainThread) {
    ManualExecutor executor;
    BackgroundExecutor background(executor);
    Actor actor(executor, background);
    const auto kill = spawn(executor, actor.kill(2s));
    ASSERT_TRUE(executor.runUntil([&] { return executor.pendingCount() == 1; }, 10s));  // the grace timer
    // One millisecond short of the 2 s grace. The 20 ms of real time below give a worker the
    // chance to finish too early, which would fail the test.
    executor.advance(1999ms);
    EXPECT_FALSE(executor.runUntil([&] { return kill.isDone(); }, 20ms));
    executor.advance(1ms);
    ASSERT_TRUE(executor.runUntil([&] { return kill.isDone(); }, 10s));
    EXPECT_EQ(actor.log, (std::vector<std::string>{"SIGTERM", "SIGKILL"}));
}

TEST(SerialContext, DropsItsQueueWhenDestroyed) {
    ManualExecutor executor;
    bool ran = false;
    {
        SerialContext context(executor);
        // The context has already asked its base for a turn when it is destroyed. Draining the
        // base afterwards must find nothing left to run.
        context.post([&] { ran = true; });
    }
    executor.runUntilIdle();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace qvn
