#include "QVNCore/Async/ManualExecutor.hpp"

#include <algorithm>

namespace qvn {

ManualExecutor::ManualExecutor(TimePoint start) : now_(start) {}

ManualExecutor::~ManualExecutor() {
    close();
    // A job's destructor may post (a dropped coroutine frame releasing its
    // state), so the queue is emptied outside the lock.
    std::map<Key, Job> dropped;
    {
        std::lock_guard lock(mutex_);
        dropped.swap(queue_);
    }
}

void ManualExecutor::post(Job job) {
    postAfter(Duration::zero(), std::move(job));
}

void ManualExecutor::postAfter(Duration delay, Job job) {
    // Notifying under the lock: once the test thread sees the job it may
    // destroy this executor, so a poster from another thread must be done
    // with it by then.
    std::lock_guard lock(mutex_);
    const Key key{now_ + std::max(delay, Duration::zero()), nextSequence_++};
    queue_.emplace(key, std::move(job));
    posted_.notify_all();
}

TimePoint ManualExecutor::now() const {
    std::lock_guard lock(mutex_);
    return now_;
}

bool ManualExecutor::runOneDueBy(TimePoint limit) {
    Job job;
    {
        std::lock_guard lock(mutex_);
        if (queue_.empty() || queue_.begin()->first.first > limit) {
            return false;
        }
        auto first = queue_.begin();
        now_ = std::max(now_, first->first.first);
        job = std::move(first->second);
        queue_.erase(first);
    }
    job();
    return true;
}

std::size_t ManualExecutor::runUntilIdle() {
    std::size_t count = 0;
    while (runOneDueBy(now())) {
        ++count;
    }
    return count;
}

std::size_t ManualExecutor::advance(Duration by) {
    const TimePoint target = now() + std::max(by, Duration::zero());
    std::size_t count = 0;
    while (runOneDueBy(target)) {
        ++count;
    }
    std::lock_guard lock(mutex_);
    now_ = std::max(now_, target);
    return count;
}

bool ManualExecutor::runUntil(const std::function<bool()>& condition, Duration realTimeLimit) {
    // Wakes for every post, due or not, and every few milliseconds besides,
    // for conditions that other threads change without posting.
    constexpr Duration pollInterval = std::chrono::milliseconds(5);
    const auto deadline = Clock::now() + realTimeLimit;
    while (true) {
        runUntilIdle();
        if (condition()) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        std::unique_lock lock(mutex_);
        const std::uint64_t seen = nextSequence_;
        const bool due = !queue_.empty() && queue_.begin()->first.first <= now_;
        if (!due) {
            posted_.wait_until(lock, std::min(deadline, Clock::now() + pollInterval),
                               [&] { return nextSequence_ != seen; });
        }
    }
}

std::size_t ManualExecutor::pendingCount() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

} // namespace qvn
