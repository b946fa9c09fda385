/*
 * Checks a thread pool that starts threads on demand up to a limit, queues further jobs and lets
 * idle threads end. BlockedJobs occupies threads until the test releases them, which makes the
 * number of running and queued jobs predictable. Watched tells whether a job ran and whether it
 * was destroyed, for the tests of stop. Because workers act in their own time, the tests poll for
 * a state with a generous limit.
 */
#include "QVNCore/Async/WorkerPool.hpp"

#include "support/ProcessWait.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// Jobs that block until released, so the pool has to hold them all at once.
class BlockedJobs {
public:
    explicit BlockedJobs(WorkerPool& pool, int count) {
        for (int i = 0; i < count; ++i) {
            // The jobs point back to this object, so it has to stay alive until the last of them
            // has counted itself finished.
            pool.submit([this] {
                ++started_;
                release_.wait();
                ++finished_;
            });
        }
    }
    void release() { promise_.set_value(); }
    int started() const { return started_; }
    int finished() const { return finished_; }

private:
    std::promise<void> promise_;
    // Initialised from promise_, so it must be declared after it.
    std::shared_future<void> release_ = promise_.get_future().share();
    std::atomic<int> started_{0};
    std::atomic<int> finished_{0};
};

TEST(WorkerPool, RunsNoMoreThreadsThanItsLimitAndQueuesTheRest) {
    WorkerPool pool(3);
    BlockedJobs jobs(pool, 8);
    ASSERT_TRUE(testing::waitUntil([&] { return jobs.started() == 3; }, 10s));
    // Three of the eight jobs hold the three threads, and five are queued.
    EXPECT_EQ(pool.threadCount(), 3u);
    EXPECT_EQ(jobs.started(), 3);

    // The future stays ready from now on, so the five queued jobs run straight through on the same
    // three threads.
    jobs.release();
    EXPECT_TRUE(testing::waitUntil([&] { return jobs.finished() == 8; }, 10s));
    EXPECT_EQ(pool.threadCount(), 3u);
}

TEST(WorkerPool, ThreadsEndAfterTheIdleLimitAndComeBackForNewJobs) {
    WorkerPool pool(4, 20ms);
    BlockedJobs burst(pool, 4);
    ASSERT_TRUE(testing::waitUntil([&] { return burst.started() == 4; }, 10s));
    burst.release();
    EXPECT_TRUE(testing::waitUntil([&] { return pool.threadCount() == 0; }, 10s));

    std::promise<void> ran;
    // No thread is left at this point, so the pool has to start a new one for this job.
    pool.submit([&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
}

// Whether a job ran, and whether it has been destroyed (run or dropped).
struct Watched {
    std::shared_ptr<std::atomic<bool>> ran = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<int> alive = std::make_shared<int>(0);

    std::function<void()> job() const {
        return [ran = ran, alive = alive] { *ran = true; };
    }
    // Every copy of the job shares the pointer. A count of 1 means that only this object still
    // holds it, so no copy is left in the pool.
    bool destroyed() const { return alive.use_count() == 1; }
};

TEST(WorkerPool, StopDropsWhatHasNotStartedAndWaitsForTheJobInHand) {
    WorkerPool pool(1);
    BlockedJobs inHand(pool, 1);
    const Watched queued;
    // The only thread is taken by the blocked job, so this one stays in the queue.
    pool.submit(queued.job());
    ASSERT_TRUE(testing::waitUntil([&] { return inHand.started() == 1; }, 10s));

    // Runs on another thread because stop waits for the job in hand, which this thread has yet to
    // release.
    auto stopped = std::async(std::launch::async, [&] { return pool.stop(10s); });
    // Seen before the release, which shows that stop empties the queue first and does not wait for
    // the running job to do so.
    ASSERT_TRUE(testing::waitUntil([&] { return queued.destroyed(); }, 10s));
    inHand.release();

    EXPECT_TRUE(stopped.get());
    EXPECT_EQ(inHand.finished(), 1);
    EXPECT_FALSE(*queued.ran);
    EXPECT_EQ(pool.threadCount(), 0u);

    // A stopped pool drops what it is given, at once, on the caller's thread.
    const Watched late;
    pool.submit(late.job());
    EXPECT_TRUE(late.destroyed());
    EXPECT_FALSE(*late.ran);
}

TEST(WorkerPool, StopGivesUpOnAJobThatOutlastsItsPatienceAndALaterStopJoinsIt) {
    WorkerPool pool(2);
    BlockedJobs stuck(pool, 1);
    ASSERT_TRUE(testing::waitUntil([&] { return stuck.started() == 1; }, 10s));

    // The job outlasts the 20 ms, so stop reports false and leaves it running. Once the job is
    // released, the second call can join the thread and report true.
    EXPECT_FALSE(pool.stop(20ms));
    EXPECT_EQ(stuck.finished(), 0);

    stuck.release();
    EXPECT_TRUE(pool.stop(10s));
    EXPECT_EQ(stuck.finished(), 1);
    EXPECT_EQ(pool.threadCount(), 0u);
}

} // namespace
} // namespace qvn
