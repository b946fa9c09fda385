/*
 * Runs queued jobs on threads that are started on demand. submit() queues a job under mutex_ and
 * wakes or adds a thread; work() is the loop of each thread, which takes jobs from the front and
 * runs them with the mutex released. A thread that idles too long moves its own handle to
 * retired_, since it cannot join itself, and a later submit(), stop() or the destructor joins it.
 * Destruction works the queue off, whereas stop() empties it first.
 */
#include "QVNCore/Async/WorkerPool.hpp"

#include "QVNCore/Support/Log.hpp"

#include <algorithm>
#include <exception>
#include <string>
#include <system_error>
#include <utility>

namespace qvn {

WorkerPool::WorkerPool(std::size_t maxThreads, std::optional<std::chrono::milliseconds> idleLimit)
    : maxThreads_(maxThreads < 1 ? 1 : maxThreads), idleLimit_(idleLimit) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // With stopping_ set, waitForJob() no longer reports a timeout, so no thread retires and
    // threads_ can be walked without the lock.
    for (auto& thread : threads_) {
        thread.join();
    }
    joinRetired();
}

void WorkerPool::submit(std::function<void()> job) {
    joinRetired();
    {
        std::lock_guard lock(mutex_);
        // Dropped outside the lock: destroying it may submit again.
        if (stopped_) return;
        jobs_.push_back(std::move(job));
        // idle_ counts the threads waiting for a job: with 2 idle and 3 jobs queued, one more
        // thread starts, unless maxThreads_ is reached.
        if (jobs_.size() > idle_ && threads_.size() < maxThreads_) {
            try {
                threads_.emplace_back([this] { work(); });
                ++working_;
            } catch (const std::system_error&) {
                // The threads there are will get to the job in turn.
                if (threads_.empty()) {
                    jobs_.pop_back();
                    throw;
                }
            }
        }
    }
    // Outside the lock: a thread woken while it is held would at once sleep
    // again on it, two wake-ups for one job.
    wake_.notify_one();
}

bool WorkerPool::stop(std::chrono::milliseconds patience) {
    std::deque<std::function<void()>> dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        stopped_ = true;
        dropped.swap(jobs_);
    }
    wake_.notify_all();
    // Destroying a job may end a coroutine, which may submit again.
    dropped.clear();
    std::vector<std::thread> ended;
    {
        std::unique_lock lock(mutex_);
        // The wait releases the mutex, so threads can finish their jobs and leave. On false,
        // threads_ keeps its handles for a later stop() or the destructor to join.
        if (!left_.wait_for(lock, patience, [this] { return working_ == 0; })) return false;
        ended.swap(threads_);
    }
    for (auto& thread : ended) {
        thread.join();
    }
    joinRetired();
    return true;
}

std::size_t WorkerPool::threadCount() {
    std::lock_guard lock(mutex_);
    return threads_.size();
}

WorkerPool& WorkerPool::shared() {
    static WorkerPool* const pool = new WorkerPool(32);
    return *pool;
}

// False when the idle limit passed without a job.
bool WorkerPool::waitForJob(std::unique_lock<std::mutex>& lock) {
    const auto ready = [this] { return stopping_ || !jobs_.empty(); };
    if (!idleLimit_) {
        wake_.wait(lock, ready);
        return true;
    }
    return wake_.wait_for(lock, *idleLimit_, ready);
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        const bool woken = waitForJob(lock);
        --idle_;
        if (!woken) {
            retire();
            leave();
            return;
        }
        // Woken with an empty queue means stopping_ is set. While jobs remain they are still
        // taken, which is how the destructor gets the queued ones run.
        if (jobs_.empty()) {
            leave();
            return;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        try {
            job();
        } catch (const std::exception& exception) {
            logLine(std::string("[QVN] a worker job ended with an exception: ") + exception.what());
        } catch (...) {
            logLine("[QVN] a worker job ended with an unknown exception");
        }
        // Destroys what the job captured while the mutex is free, because that may submit again
        // and would block on it.
        job = nullptr;
        lock.lock();
    }
}

void WorkerPool::retire() {
    const auto self = std::find_if(threads_.begin(), threads_.end(),
                                   [](const std::thread& thread) { return thread.get_id() == std::this_thread::get_id(); });
    retired_.push_back(std::move(*self));
    threads_.erase(self);
}

void WorkerPool::leave() {
    --working_;
    left_.notify_all();
}

void WorkerPool::joinRetired() {
    std::vector<std::thread> finished;
    {
        std::lock_guard lock(mutex_);
        finished.swap(retired_);
    }
    for (auto& thread : finished) {
        thread.join();
    }
}

} // namespace qvn
