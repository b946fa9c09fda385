/*
 * Checks turns that fix an order in advance: they are taken one after another on a single thread,
 * then handed to threads that may run in any order. Each thread waits for its turn, does its step
 * and passes, which lets the next one through. A turn that is destroyed unused counts as passed.
 */
#include "QVNCore/Async/TurnOrder.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qvn {
namespace {

using std::chrono::seconds;

// Threads started last-turn-first still take their steps first-turn-first.
TEST(TurnOrder, StepsComeInTheOrderTheTurnsWereTaken) {
    const auto order = std::make_shared<TurnOrder>();
    constexpr int kTurns = 6;
    std::vector<TurnOrder::Turn> turns;
    for (int turn = 0; turn < kTurns; ++turn) turns.push_back(TurnOrder::take(order));
    std::mutex mutex;
    std::vector<int> steps;
    std::vector<std::thread> threads;
    for (int turn = kTurns - 1; turn >= 0; --turn) {
        // Each thread owns its turn by move. The lambda is mutable so that the captured turn can
        // be changed by the calls on it.
        threads.emplace_back([&, turn, mine = std::move(turns[static_cast<std::size_t>(turn)])]() mutable {
            mine.wait();
            {
                // Guards the vector only; the order comes from the turns. The step is recorded
                // before pass(), since the next thread may go ahead as soon as that is called.
                const std::lock_guard lock(mutex);
                steps.push_back(turn);
            }
            mine.pass();
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

// A send whose job was dropped, or that failed before its step, passes its
// turn by going away.
TEST(TurnOrder, ATurnDroppedUnusedHoldsNoneBehindIt) {
    const auto order = std::make_shared<TurnOrder>();
    std::optional<TurnOrder::Turn> first = TurnOrder::take(order);
    TurnOrder::Turn second = TurnOrder::take(order);
    // Waits on a thread of its own, because the wait can end only after this thread drops the
    // first turn.
    auto waiting = std::async(std::launch::async, [&second] { second.wait(); });
    first.reset();
    EXPECT_EQ(waiting.wait_for(seconds(10)), std::future_status::ready);
}

} // namespace
} // namespace qvn
