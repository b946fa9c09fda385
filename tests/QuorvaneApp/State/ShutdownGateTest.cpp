/*
 * Tests a gate that is closed while any hold on it lives and closed for good once quitting is
 * latched. Holds are released by their destructors, so the tests end them by leaving a scope, by a
 * move, by an exception and by destroying a suspended coroutine.
 */
#include "QuorvaneApp/State/ShutdownGate.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/Async/Task.hpp"

#include "support/InlineTask.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using testing::Parked;
using testing::startInline;

TEST(ShutdownGate, TheQuitLatchStaysClosedAfterEveryHoldEnds) {
    ShutdownGate gate;
    EXPECT_TRUE(gate.isOpen());
    {
        auto first = gate.hold();
        auto second = gate.hold();
        EXPECT_FALSE(gate.isOpen());
        { auto moved = std::move(first); }
        EXPECT_FALSE(gate.isOpen());  // the second hold still closes it
    }
    EXPECT_TRUE(gate.isOpen());
    {
        auto hold = gate.hold();
        // Latched while a hold is alive, so the end of that hold must not open the gate again.
        gate.latchQuit();
    }
    EXPECT_FALSE(gate.isOpen());
    EXPECT_TRUE(gate.isQuitting());
}

Task<void> nuclearThatFails(ManualExecutor& executor, ShutdownGate& gate) {
    // The hold lives in the coroutine's frame, so it closes the gate across the suspension below
    // and ends when the exception leaves the body.
    auto hold = gate.hold();
    co_await sleepFor(executor, 1s);
    throw std::runtime_error("shutdown refused");
}

Task<void> nuclearNeverResumed(ShutdownGate& gate) {
    auto hold = gate.hold();
    co_await Parked{};
}

TEST(ShutdownGate, AHoldEndsWhenItsTaskThrowsOrItsFrameIsDestroyed) {
    ManualExecutor executor;
    auto gate = std::make_unique<ShutdownGate>();
    {
        auto failing = startInline(nuclearThatFails(executor, *gate));
        EXPECT_FALSE(gate->isOpen());
        executor.advance(1s);
        // The gate is open as soon as the task has failed, before anyone collects the error;
        // await_resume() rethrows it only afterwards.
        EXPECT_TRUE(gate->isOpen());
        EXPECT_THROW(failing.await_resume(), std::runtime_error);
    }
    auto parked = std::make_optional(startInline(nuclearNeverResumed(*gate)));
    EXPECT_FALSE(gate->isOpen());
    // Destroying the task destroys its suspended frame, and the hold in it, although the coroutine
    // never ran to its end.
    parked.reset();
    EXPECT_TRUE(gate->isOpen());

    auto outliving = std::make_optional(startInline(nuclearNeverResumed(*gate)));
    // The gate goes first here, so the hold's destructor must cope with a gate that no longer
    // exists.
    gate.reset();
    outliving.reset();  // the hold outlives its gate
}

} // namespace
} // namespace qvn
