/*
 * Checks the coroutine type that the other operations are built from. Calling such a function only
 * creates the task; its body runs when something awaits it, and the value or exception then goes
 * to the awaiter. Since a task needs a coroutine to await it, most tests spawn one on a
 * ManualExecutor, run that until idle and look at the handle. The rest is about lifetimes:
 * consumed tasks, tasks never awaited, and temporaries that live across an await.
 */
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/Task.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace qvn {
namespace {

Task<int> answer(std::vector<std::string>& log) {
    log.push_back("answer runs");
    co_return 42;
}

Task<int> failing(int depth) {
    if (depth == 0) {
        throw std::runtime_error("deep failure");
    }
    // Each level awaits the one below, so failing(5) builds six nested tasks. The throw at depth 0
    // has to cross five awaits here before it reaches the caller, and the additions never happen.
    co_return co_await failing(depth - 1) + 1;
}

Task<std::unique_ptr<int>> moveOnly() { co_return std::make_unique<int>(7); }

Task<void> nothing(int& counter) {
    ++counter;
    co_return;
}

TEST(Task, IsLazyAndReturnsItsValueToTheAwaiter) {
    ManualExecutor executor;
    std::vector<std::string> log;
    Task<int> task = answer(log);
    EXPECT_TRUE(log.empty());
    const auto handle = spawn(executor, [&]() -> Task<int> {
        log.push_back("before await");
        // Awaiting takes the task over, hence the move; afterwards the local is no longer valid.
        const int value = co_await std::move(task);
        log.push_back("after await");
        co_return value + 1;
    });
    EXPECT_FALSE(handle.isDone());
    EXPECT_TRUE(log.empty());  // spawn posts the start
    executor.runUntilIdle();
    ASSERT_TRUE(handle.isDone());
    EXPECT_EQ(handle.result(), 43);
    EXPECT_EQ(log, (std::vector<std::string>{"before await", "answer runs", "after await"}));
    EXPECT_FALSE(task.valid());
}

TEST(Task, ExceptionsReachTheAwaiterThroughEveryLevel) {
    ManualExecutor executor;
    std::string caught;
    const auto handle = spawn(executor, [&]() -> Task<void> {
        try {
            co_await failing(5);
        } catch (const std::runtime_error& error) {
            caught = error.what();
        }
    });
    executor.runUntilIdle();
    EXPECT_TRUE(handle.isDone());
    // The coroutine caught the exception itself, so nothing is left for the handle to report.
    EXPECT_EQ(handle.error(), nullptr);
    EXPECT_EQ(caught, "deep failure");
}

TEST(Task, CarriesMoveOnlyResultsAndVoid) {
    ManualExecutor executor;
    int counter = 0;
    const auto handle = spawn(executor, [&]() -> Task<int> {
        co_await nothing(counter);
        const std::unique_ptr<int> value = co_await moveOnly();
        co_return *value;
    });
    executor.runUntilIdle();
    EXPECT_EQ(handle.result(), 7);
    EXPECT_EQ(counter, 1);
}

// The argument is taken by value, so the frame owns its copy whatever happens to the caller's
// temporary.
Task<std::string> exclaimed(std::string value) { co_return value + "!"; }

TEST(Task, AwaitsInConditionsArgumentsAndLoopsKeepTheirTemporariesAlive) {
    ManualExecutor executor;
    std::vector<std::string> log;
    const auto handle = spawn(executor, [&]() -> Task<std::string> {
        if ((co_await exclaimed("a")).size() == 2) {
            log.push_back("condition");
        }
        // The awaited string is a temporary inside the loop condition and must live until the
        // comparison is done.
        while (co_await exclaimed("") != "!") {
        }
        // The first result has to survive while the second await runs. Forty characters don't fit
        // the inline buffer of the common std::string implementations, so this one owns heap
        // memory, where a wrong lifetime is more likely to show.
        std::string joined = co_await exclaimed("b") + co_await exclaimed(std::string(40, 'c'));
        if (!log.empty() && (co_await exclaimed("")).size() == 1) {  // not ?: (see Task.hpp)
            joined += co_await exclaimed("d");
        }
        co_return joined;
    });
    executor.runUntilIdle();
    EXPECT_EQ(handle.result(), "b!" + std::string(40, 'c') + "!d!");
    EXPECT_EQ(log, (std::vector<std::string>{"condition"}));
}

TEST(Task, DestroyingAnUnawaitedTaskNeverRunsIt) {
    std::vector<std::string> log;
    { Task<int> task = answer(log); }
    EXPECT_TRUE(log.empty());
}

TEST(Task, ManySynchronousCompletionsInARowDoNotGrowTheStack) {
    ManualExecutor executor;
    int counter = 0;
    const auto handle = spawn(executor, [&]() -> Task<void> {
        // None of these tasks has anything to wait for, so each ends at once and hands control
        // straight back. If every round left a stack frame behind, 200000 of them would overflow
        // the stack.
        for (int i = 0; i < 200000; ++i) {
            co_await nothing(counter);
        }
    });
    executor.runUntilIdle();
    EXPECT_TRUE(handle.isDone());
    EXPECT_EQ(counter, 200000);
}

} // namespace
} // namespace qvn
