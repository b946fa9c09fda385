#pragma once
// An executor whose jobs run on worker threads, several at once, with the
// timers and the clock of another executor. It is the base of a serial
// context that must stay off the main thread (the Sampler's): in the app
//   BackgroundExecutor background(mainExecutor);
//   SerialContext samplerContext(background);
// while a test builds the same context on its ManualExecutor directly.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/WorkerPool.hpp"

namespace qvn {

class BackgroundExecutor final : public Executor {
public:
    explicit BackgroundExecutor(Executor& clock, WorkerPool& pool = WorkerPool::shared())
        : clock_(clock), pool_(pool) {}
    ~BackgroundExecutor() override { close(); }

    void post(Job job) override { pool_.submit(std::move(job)); }

    void postAfter(Duration delay, Job job) override {
        clock_.postAfter(delay, [pool = &pool_, job = std::move(job)] { pool->submit(job); });
    }

    TimePoint now() const override { return clock_.now(); }

private:
    Executor& clock_;
    WorkerPool& pool_;
};

} // namespace qvn
