/*
 * Checks that a key stays busy exactly as long as its hold lives, through moves, exceptions and
 * destroyed coroutine frames, and that a hold can outlast the BusyKeys it came from. The tests
 * take holds directly or inside a coroutine whose frame owns them, then watch the key through
 * contains and the published key set.
 */
#include "QuorvaneApp/State/BusyKeys.hpp"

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

TEST(BusyKeys, AHeldKeyRefusesASecondHoldUntilItEnds) {
    BusyKeys busy;
    int changes = 0;
    const Subscription subscription = busy.keys().subscribe([&](const BusyKeys::Keys&) { ++changes; });
    {
        auto first = busy.tryHold("session");
        ASSERT_TRUE(first);
        EXPECT_FALSE(busy.tryHold("session"));
        EXPECT_TRUE(busy.tryHold("memory"));  // another key is free, and its hold ends at once
        EXPECT_TRUE(busy.contains("session"));
        auto moved = std::move(*first);
        // Destroys the moved-from hold; the key must stay with `moved`, or passing a hold on would
        // free it early.
        first.reset();
        EXPECT_TRUE(busy.contains("session"));
    }
    EXPECT_TRUE(busy.keys().value().empty());
    // Four changes: session taken, memory taken, memory freed, session freed. The refused hold,
    // the move and subscribing add none.
    EXPECT_EQ(changes, 4);
}

Task<void> throwingAction(ManualExecutor& executor, BusyKeys& busy) {
    auto hold = busy.tryHold("memory");
    if (!hold) co_return;
    co_await sleepFor(executor, 1s);
    throw std::runtime_error("freeze failed");
}

Task<void> parkedAction(BusyKeys& busy) {
    auto hold = busy.tryHold("memory");
    if (!hold) co_return;
    co_await Parked{};
}

TEST(BusyKeys, TheKeyComesFreeWhenTheActionThrowsOrItsFrameIsDestroyed) {
    ManualExecutor executor;
    BusyKeys busy;
    {
        auto throwing = startInline(throwingAction(executor, busy));
        EXPECT_TRUE(busy.contains("memory"));
        executor.advance(1s);
        // The throw has unwound the frame and its hold, so the key is free before await_resume
        // rethrows the exception.
        EXPECT_FALSE(busy.contains("memory"));
        EXPECT_THROW(throwing.await_resume(), std::runtime_error);
    }
    {
        auto parked = std::make_optional(startInline(parkedAction(busy)));
        EXPECT_TRUE(busy.contains("memory"));
        parked.reset();
        EXPECT_FALSE(busy.contains("memory"));
    }
}

TEST(BusyKeys, AHoldMayOutliveTheKeys) {
    auto busy = std::make_unique<BusyKeys>();
    auto hold = busy->tryHold("nuclear");
    // The hold is released after its keys are gone, so the release must not touch them.
    busy.reset();
    hold.reset();
}

} // namespace
} // namespace qvn
