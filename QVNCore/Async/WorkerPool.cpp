#include "QVNCore/Async/WorkerPool.hpp"

#include <exception>
#include <iostream>
#include <utility>

namespace qvn {

WorkerPool::WorkerPool(std::size_t maxThreads) : maxThreads_(maxThreads < 1 ? 1 : maxThreads) {}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (auto& thread : threads_) {
        thread.join();
    }
}

void WorkerPool::submit(std::function<void()> job) {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    if (jobs_.size() > idle_ && threads_.size() < maxThreads_) {
        threads_.emplace_back([this] { work(); });
    }
    wake_.notify_one();
}

WorkerPool& WorkerPool::shared() {
    static WorkerPool* const pool = new WorkerPool(32);
    return *pool;
}

void WorkerPool::work() {
    std::unique_lock lock(mutex_);
    while (true) {
        ++idle_;
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty()) {
            return;
        }
        auto job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        try {
            job();
        } catch (const std::exception& exception) {
            std::cerr << "[QVN] a worker job ended with an exception: " << exception.what() << std::endl;
        } catch (...) {
            std::cerr << "[QVN] a worker job ended with an unknown exception" << std::endl;
        }
        job = nullptr;
        lock.lock();
    }
}

} // namespace qvn
