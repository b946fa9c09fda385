// The snowflake badge on virtual time: each pulse ends 0.7 s after it
// began, and the first end hides the badge.

#include "QuorvaneApp/State/Status/FreezePulse.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"

#include <gtest/gtest.h>

#include <memory>

namespace qvn {
namespace {

using namespace std::chrono_literals;

TEST(FreezePulseTest, OnePulseShowsTheBadgeFor700Milliseconds) {
    ManualExecutor executor;
    FreezePulse pulse(executor);
    pulse.pulse();
    EXPECT_TRUE(pulse.shown().value());
    executor.advance(699ms);
    EXPECT_TRUE(pulse.shown().value());
    executor.advance(1ms);
    EXPECT_FALSE(pulse.shown().value());
}

TEST(FreezePulseTest, ASecondPulseDoesNotKeepTheBadgePastTheFirstEnd) {
    ManualExecutor executor;
    FreezePulse pulse(executor);
    int changes = 0;
    // Only changes are counted: a callback with the current value on subscribing would make the
    // final count 3.
    const Subscription watch = pulse.shown().subscribe([&](bool) { ++changes; });
    pulse.pulse();
    executor.advance(300ms);
    pulse.pulse();
    // Now at 700 ms, the first pulse's end. The second began at 300 ms and is not due until 1000
    // ms, yet the badge is already hidden.
    executor.advance(400ms);
    EXPECT_FALSE(pulse.shown().value());
    // This passes the second end, which finds the badge hidden and must not report another change.
    executor.advance(1s);
    EXPECT_FALSE(pulse.shown().value());
    EXPECT_EQ(changes, 2) << "shown once, hidden once";
}

TEST(FreezePulseTest, AnEndDueAfterThePulseWentDoesNothing) {
    ManualExecutor executor;
    auto pulse = std::make_unique<FreezePulse>(executor);
    pulse->pulse();
    // The end is still queued in the executor here, so when it comes due it must not touch the
    // destroyed object.
    pulse.reset();
    EXPECT_NO_FATAL_FAILURE(executor.advance(1s));
}

} // namespace
} // namespace qvn
