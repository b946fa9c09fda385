#pragma once
// Coroutines that wait for a condition of their owner to change: a waiter
// suspends on `co_await list.wait()` until wakeAll() posts its resumption to
// the executor, then checks its condition again.
//
//   while (busy_) {
//       co_await changed_.wait();
//       if (alive.isGone()) co_return;
//   }
//
// Destroying the list wakes its waiters too, so none stays suspended
// forever; a woken waiter must check that its owner still exists (see
// LifetimeToken) before it touches it. Used from the executor's thread only;
// the executor must outlive the list.

#include "QVNCore/Async/Executor.hpp"

#include <coroutine>
#include <utility>
#include <vector>

namespace qvn {

class WaitList {
public:
    explicit WaitList(Executor& executor) : executor_(executor) {}
    ~WaitList() { wakeAll(); }
    WaitList(const WaitList&) = delete;
    WaitList& operator=(const WaitList&) = delete;

    void wakeAll() {
        for (const std::coroutine_handle<> waiter : std::exchange(waiters_, {})) {
            executor_.post([waiter] { waiter.resume(); });
        }
    }

    [[nodiscard]] auto wait() {
        struct Awaiter {
            WaitList& list;
            bool await_ready() const noexcept { return false; }
            void await_suspend(std::coroutine_handle<> waiter) { list.waiters_.push_back(waiter); }
            void await_resume() const noexcept {}
        };
        return Awaiter{*this};
    }

private:
    Executor& executor_;
    std::vector<std::coroutine_handle<>> waiters_;
};

} // namespace qvn
