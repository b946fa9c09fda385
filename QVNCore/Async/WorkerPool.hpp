#pragma once
// Threads for blocking work (child processes, file scans, socket
// exchanges). A thread is added whenever a
// job would otherwise wait, up to maxThreads; idle threads stay for the
// next job. Most code uses it through offMain.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qvn {

class WorkerPool {
public:
    explicit WorkerPool(std::size_t maxThreads = 8);
    // Runs the jobs still queued, then joins the threads.
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Thread-safe. An exception escaping a job is reported to standard
    // error with the "[QVN] " prefix.
    void submit(std::function<void()> job);

    // The process-wide pool (32 threads at most). It is never destroyed, so
    // exiting the process does not wait for blocking jobs.
    static WorkerPool& shared();

private:
    void work();

    const std::size_t maxThreads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    std::size_t idle_ = 0;
    bool stopping_ = false;
};

} // namespace qvn
