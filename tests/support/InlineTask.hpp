#pragma once
// Drives a task by hand, so a test can destroy a suspended coroutine frame
// and watch what its locals' destructors do.
//
//   auto running = startInline(action());   // runs to the first suspension
//   running.await_resume();                 // once ended: result or throw
//   // destroying `running` destroys the frame

#include "QVNCore/Async/Task.hpp"

#include <coroutine>
#include <utility>

namespace qvn::testing {

// Suspends for good: only destroying the frame ends the coroutine.
struct Parked {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept {}
    void await_resume() const noexcept {}
};

// Runs the task on this thread up to its first suspension; the returned
// awaiter owns the task's frame.
template <class T>
auto startInline(Task<T> task) {
    auto awaiter = std::move(task).operator co_await();
    awaiter.await_suspend(std::noop_coroutine());
    return awaiter;
}

} // namespace qvn::testing
