/*
 * Checks how a cancellation source, its tokens and their callback registrations work together. The
 * source cancels, tokens report it, and a callback runs only while its registration is held.
 */
#include "QVNCore/Async/Cancellation.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(Cancellation, CallsRegisteredCallbacksOnceWhenCancelled) {
    CancellationSource source;
    const CancellationToken token = source.token();
    int calls = 0;
    const CancellationRegistration registration = token.onCancel([&] { ++calls; });
    EXPECT_FALSE(token.isCancelled());
    EXPECT_NO_THROW(token.throwIfCancelled());
    source.cancel();
    // The second cancel must change nothing: the callback has had its one call.
    source.cancel();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(token.isCancelled());
    EXPECT_TRUE(source.isCancelled());
    EXPECT_THROW(token.throwIfCancelled(), CancelledError);
}

TEST(Cancellation, AResetRegistrationIsNotCalled) {
    CancellationSource source;
    int calls = 0;
    CancellationRegistration registration = source.token().onCancel([&] { ++calls; });
    // Covers both ways to withdraw a callback before the cancel: an explicit reset here, and the
    // end of the registration's scope below.
    registration.reset();
    { const CancellationRegistration scoped = source.token().onCancel([&] { ++calls; }); }
    source.cancel();
    EXPECT_EQ(calls, 0);
}

TEST(Cancellation, RegisteringOnACancelledTokenCallsAtOnce) {
    CancellationSource source;
    source.cancel();
    int calls = 0;
    // The cancel is already over, so a callback that merely waited for the next one would never
    // run.
    const CancellationRegistration registration = source.token().onCancel([&] { ++calls; });
    EXPECT_EQ(calls, 1);
}

TEST(Cancellation, ADefaultTokenIsNeverCancelled) {
    // Has no source behind it, so registering is allowed but has no effect.
    const CancellationToken token;
    bool called = false;
    const CancellationRegistration registration = token.onCancel([&] { called = true; });
    EXPECT_FALSE(token.isCancelled());
    EXPECT_FALSE(called);
}

} // namespace
} // namespace qvn
