#pragma once
// Threads for blocking work (child processes, file scans, socket
// exchanges). A thread is added whenever a
// job would otherwise wait, up to maxThreads; idle threads stay for the
// next job, or, with an idle limit, end once they have waited that long.
// Most code uses it through offMain.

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
    // Runs the jobs still queued, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Thread-safe. An exception escaping a job is reported to standard
    // error with the "[QVN] " prefix. Throws std::system_error, with the job
    // dropped, only when no thread exists and none can be started.
    void submit(std::function<void()> job);

    // Threads alive now, idle ones included.
    std::size_t threadCount();

    // The process-wide pool (32 threads at most). It is never destroyed, so
    // exiting the process does not wait for blocking jobs.
    static WorkerPool& shared();

private:
    void work();
    bool waitForJob(std::unique_lock<std::mutex>& lock);
    // Hands the calling thread's handle to the next caller of joinRetired.
    void retire();
    void joinRetired();

    const std::size_t maxThreads_;
    const std::optional<std::chrono::milliseconds> idleLimit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::vector<std::thread> retired_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace qvn
