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

#include <chrono>
#include <functional>

namespace qvn {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;

class Executor {
public:
    using Job = std::function<void()>;

    virtual ~Executor() = default;

    // Runs job later, after everything posted before it. Callable from any
    // thread; the job itself runs in the executor's context.
    virtual void post(Job job) = 0;

    // Runs job once now() has reached the current time plus delay (a
    // negative delay counts as zero). Jobs due at the same time run in the
    // order they were posted. Callable from any thread.
    virtual void postAfter(Duration delay, Job job) = 0;

    virtual TimePoint now() const = 0;
};

} // namespace qvn
