#pragma once
// Threads for blocking work (child processes, file scans, socket
// exchanges). A thread is added whenever a
// job would otherwise wait, up to maxThreads; idle threads stay for the
// next job, or, with an idle limit, end once they have waited that long.
// Most code uses it through offMain. A process that is about to end stops
// its pool first, so that no job runs into what the exit frees.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace qvn {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t maxThreads = 8,
                        std::optional<std::chrono::milliseconds> idleLimit = std::nullopt);
    // Runs the jobs still queued, then joins the threads; after a stop that
    // answered false, it waits for the jobs still running.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Thread-safe. An exception escaping a job is reported to standard
    // error with the "[QVN] " prefix. Throws std::system_error, with the job
    // dropped, only when no thread exists and none can be started. Once the
    // pool is stopped the job is dropped: destroyed unrun, on this thread.
    void submit(std::function<void()> job);

    // Ends the pool's work for good, for a process about to end: the jobs
    // not started yet are dropped (destroyed unrun, on this thread), and so
    // is every later submit; the threads end once their job in hand
    // returns. Waits at most `patience` for that; true when every thread
    // has ended and been joined, false when a job still runs (its thread is
    // left to it). Thread-safe; a later call waits again.
    bool stop(std::chrono::milliseconds patience);

    // Threads alive now, idle ones included.
    std::size_t threadCount();

    // The process-wide pool (32 threads at most). It is never destroyed: a
    // program stops it before it ends, bounded, so that neither a blocking
    // job holds the end up nor a job runs on into the static destructors.
    static WorkerPool& shared();

private:
    void work();
    bool waitForJob(std::unique_lock<std::mutex>& lock);
    // Hands the calling thread's handle to the next caller of joinRetired.
    void retire();
    void joinRetired();
    // Called by a thread as it leaves work().
    void leave();

    const std::size_t maxThreads_;
    const std::optional<std::chrono::milliseconds> idleLimit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    // Notified each time a thread leaves work().
    std::condition_variable left_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::vector<std::thread> retired_;
    std::size_t idle_ = 0;
    // Threads inside work(), retiring ones included.
    std::size_t working_ = 0;
    bool stopping_ = false;
    // Set by stop(): nothing queued or submitted runs any more.
    bool stopped_ = false;
};

} // namespace qvn
