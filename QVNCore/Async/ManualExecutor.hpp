#pragma once
// A main executor for tests: a virtual clock that moves only when the test
// says so, and a queue that runs only when the test says so. Logic driven by
// it never sleeps for real. Work posted from worker threads (offMain
// resumptions, results of real child processes) joins the same queue; the
// test waits for it with runUntil, bounded in real time.
//
// post, postAfter and now may be called from any thread; the run functions
// run jobs on the calling thread (the test's "main thread"). Jobs still
// queued when the executor is destroyed are destroyed without running.

#include "QVNCore/Async/MainExecutor.hpp"

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <utility>

namespace qvn {

class ManualExecutor final : public MainExecutor {
public:
    explicit ManualExecutor(TimePoint start = TimePoint{});
    ~ManualExecutor() override;
    ManualExecutor(const ManualExecutor&) = delete;
    ManualExecutor& operator=(const ManualExecutor&) = delete;

    void post(Job job) override;
    void postAfter(Duration delay, Job job) override;
    TimePoint now() const override;

    // Runs every job that is due, including jobs those jobs post while they
    // are due, until none is. The clock does not move. Returns how many ran.
    std::size_t runUntilIdle();

    // Moves the clock forward by `by`, running every job due on the way in
    // time order (in posting order for equal times); while a job runs, now()
    // reads its due time. Ends at the old time plus `by`, idle.
    std::size_t advance(Duration by);

    // Runs due jobs, and waits for real for jobs posted from other threads,
    // until condition() holds or realTimeLimit has passed. The condition is
    // checked after every run and at least every few milliseconds. The
    // clock does not move. Returns whether the condition held.
    bool runUntil(const std::function<bool()>& condition,
                  Duration realTimeLimit = std::chrono::seconds(10));

    // Jobs queued, due or not.
    std::size_t pendingCount() const;

private:
    using Key = std::pair<TimePoint, std::uint64_t>;

    bool runOneDueBy(TimePoint limit);

    mutable std::mutex mutex_;
    std::condition_variable posted_;
    TimePoint now_;
    std::uint64_t nextSequence_ = 0;
    std::map<Key, Job> queue_;
};

} // namespace qvn
