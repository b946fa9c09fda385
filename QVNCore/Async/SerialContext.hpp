#pragma once
// An executor that runs its jobs one at a time, in posting order, on a base
// executor: the Sampler's serial context, which behaves like an actor.
// A coroutine running in the context holds it only between suspension
// points: when it awaits sleepFor(context, ...) or offMain(context, ...), its
// job ends and the next queued job (another operation, or the next step of
// one) may run; the resumption queues up behind whatever runs then. Inside
// the context, await only with the context as the executor, or the
// coroutine leaves it.
//
//   SerialContext context(executor);   // or on a BackgroundExecutor
//   Task<Snapshot> Sampler::snapshot() { return runOn(context_, takeSample(), main_); }
//
// Thread-safe. Jobs still queued when the context is destroyed are dropped
// (a dropped resumption ends its coroutine), and so are jobs that come due
// once its base has closed; do not destroy it while one of its jobs runs.

#include "QVNCore/Async/Executor.hpp"

#include <memory>

namespace qvn {

class SerialContext final : public Executor {
public:
    explicit SerialContext(Executor& base);
    ~SerialContext() override;
    SerialContext(const SerialContext&) = delete;
    SerialContext& operator=(const SerialContext&) = delete;

    void post(Job job) override;
    void postAfter(Duration delay, Job job) override;
    TimePoint now() const override;

private:
    struct State;
    Executor& base_;
    std::shared_ptr<State> state_;
};

} // namespace qvn
