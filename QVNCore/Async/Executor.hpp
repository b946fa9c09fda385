#pragma once
// Where coroutines resume and timed work runs. Every executor of the system
// (the Qt event loop, the manual executor of the tests, a serial context)
// implements this one interface; the async kit takes it explicitly, never
// from a global.
//
// Time is std::chrono::steady_clock's: an executor's now() is a
// steady_clock::time_point, but a virtual clock (ManualExecutor) may read any
// value, so compare executor times with each other, never with
// steady_clock::now().
//
// An executor can be closed (its destructor closes it first, the app at
// quit): from then on a post through one of its handles drops the job, so
// work that ends after its executor is gone (a worker thread's result, a
// timer) never touches a destroyed object. The kit's awaitables post their
// resumptions through handles, and a dropped resumption destroys the
// suspended coroutine cleanly instead of leaking it.

#include <chrono>
#include <functional>
#include <memory>

namespace qvn {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;

namespace detail {
struct ExecutorGate;
}

class ExecutorHandle;

class Executor {
public:
    using Job = std::function<void()>;

    Executor();
    virtual ~Executor();
    Executor(const Executor&) = delete;
    Executor& operator=(const Executor&) = delete;

    // Runs job later, after everything posted before it. Callable from any
    // thread; the job itself runs in the executor's context.
    virtual void post(Job job) = 0;

    // Runs job once now() has reached the current time plus delay (a
    // negative delay counts as zero). Jobs due at the same time run in the
    // order they were posted. Callable from any thread.
    virtual void postAfter(Duration delay, Job job) = 0;

    virtual TimePoint now() const = 0;

    // A way to post here that stays safe after the executor is gone.
    ExecutorHandle handle() const;

    // Posts through handles are dropped from now on. Waits for a post that
    // is under way on another thread; idempotent. Every executor calls it
    // first thing in its destructor.
    void close() noexcept;

private:
    std::shared_ptr<detail::ExecutorGate> gate_;
};

class ExecutorHandle {
public:
    ExecutorHandle() = default;

    // False when the executor is closed (or the handle empty): the job was
    // destroyed without running.
    bool post(Executor::Job job) const;
    bool postAfter(Duration delay, Executor::Job job) const;

private:
    friend class Executor;
    explicit ExecutorHandle(std::shared_ptr<detail::ExecutorGate> gate) : gate_(std::move(gate)) {}

    std::shared_ptr<detail::ExecutorGate> gate_;
};

} // namespace qvn
