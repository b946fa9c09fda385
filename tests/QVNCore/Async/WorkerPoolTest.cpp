#include "QVNCore/Async/WorkerPool.hpp"

#include "support/ProcessWait.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// Jobs that block until released, so the pool has to hold them all at once.
class BlockedJobs {
public:
    explicit BlockedJobs(WorkerPool& pool, int count) {
        for (int i = 0; i < count; ++i) {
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
    std::shared_future<void> release_ = promise_.get_future().share();
    std::atomic<int> started_{0};
    std::atomic<int> finished_{0};
};

TEST(WorkerPool, RunsNoMoreThreadsThanItsLimitAndQueuesTheRest) {
    WorkerPool pool(3);
    BlockedJobs jobs(pool, 8);
    ASSERT_TRUE(testing::waitUntil([&] { return jobs.started() == 3; }, 10s));
    EXPECT_EQ(pool.threadCount(), 3u);
    EXPECT_EQ(jobs.started(), 3);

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
    pool.submit([&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(10s), std::future_status::ready);
}

} // namespace
} // namespace qvn
