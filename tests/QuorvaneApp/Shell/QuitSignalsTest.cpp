/*
 * Raises SIGTERM, then SIGINT, in the test's own process and checks that each leads to one
 * callback while events are processed.
 */
#include "QuorvaneApp/Shell/QuitSignals.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace qvn {
namespace {

TEST(QuitSignals, TermAndIntReachTheEventLoop) {
    int requests = 0;
    const QuitSignals signals([&] { ++requests; });
    for (const int signal : {SIGTERM, SIGINT}) {
        // The count carries over between the signals: 0 to 1, then 1 to 2.
        const int before = requests;
        ASSERT_EQ(std::raise(signal), 0);
        const QDeadlineTimer deadline(10'000);
        while (requests == before && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(requests, before + 1) << signal;
    }
}

} // namespace
} // namespace qvn
