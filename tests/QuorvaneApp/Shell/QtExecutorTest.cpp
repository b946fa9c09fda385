/*
 * Checks that jobs given to a QtExecutor run on the main thread from Qt's event loop: in posting
 * order, no earlier than their delay, inside a nested loop, and not at all once the executor is
 * gone. Posting only queues a job; a test then turns the loop itself. A QCoreApplication must
 * already exist.
 */
#include "QuorvaneApp/Shell/QtExecutor.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// Runs the event loop until `condition` holds, for at most ten seconds.
bool processUntil(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(10'000);
    while (!condition() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so that a condition met in the last pass counts even if the deadline
    // expired during it.
    return condition();
}

TEST(QtExecutor, RunsPostsInOrderOnTheMainThreadWhereverTheyComeFrom) {
    QtExecutor executor;
    std::vector<std::string> ran;
    std::atomic<bool> offMainThread{false};
    executor.post([&] { ran.push_back("first"); });
    std::thread worker([&] {
        executor.post([&] {
            offMainThread = QThread::currentThread() != QCoreApplication::instance()->thread();
            ran.push_back("from a worker");
        });
    });
    // Joined before the last post, which fixes the posting order the test expects.
    worker.join();
    executor.post([&] { ran.push_back("last"); });
    // No event loop has turned yet, so an entry here would mean that post ran a job at once.
    EXPECT_TRUE(ran.empty());

    ASSERT_TRUE(processUntil([&] { return ran.size() == 3; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "from a worker", "last"}));
    EXPECT_FALSE(offMainThread);
}

TEST(QtExecutor, DelayedJobsNeverRunEarlyAlsoWhenPostedFromAWorker) {
    QtExecutor executor;
    std::vector<std::string> ran;
    const TimePoint posted = executor.now();
    TimePoint workerRanAt{};
    TimePoint mainRanAt{};
    std::thread worker([&] {
        executor.postAfter(120ms, [&] {
            workerRanAt = executor.now();
            ran.push_back("worker, 120 ms");
        });
    });
    worker.join();
    // Posted second but due first, 40 ms against 120 ms, so the expected order follows the due
    // times.
    executor.postAfter(40ms, [&] {
        mainRanAt = executor.now();
        ran.push_back("main, 40 ms");
    });

    ASSERT_TRUE(processUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string>{"main, 40 ms", "worker, 120 ms"}));
    EXPECT_GE(mainRanAt - posted, 40ms);
    EXPECT_GE(workerRanAt - posted, 120ms);
}

TEST(QtExecutor, KeepsRunningInsideANestedLoop) {
    QtExecutor executor;
    QEventLoop nested;  // as an open menu or a modal dialog runs one
    bool timedJobRan = false;
    executor.post([&] {
        executor.postAfter(10ms, [&] {
            timedJobRan = true;
            nested.quit();
        });
    });
    // Ends the nested loop after 10 s if the timed job never runs, so the test fails instead of
    // hanging.
    QTimer::singleShot(10'000, &nested, [&] { nested.quit(); });
    nested.exec();
    EXPECT_TRUE(timedJobRan);
}

TEST(QtExecutor, DropsWhatIsStillQueuedWhenItGoesAway) {
    bool ran = false;
    ExecutorHandle handle;
    {
        QtExecutor executor;
        handle = executor.handle();
        executor.post([&] { ran = true; });
        executor.postAfter(1ms, [&] { ran = true; });
    }
    EXPECT_FALSE(handle.post([&] { ran = true; }));
    // Outlasts the 1 ms delay, so a timer that survived the executor would be due when events are
    // processed.
    QThread::msleep(5);
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran);
}

} // namespace
} // namespace qvn
