#pragma once
// Coroutines that wait for a condition of their owner to change: a waiter
// suspends on `co_await list.wait()` until wakeAll() posts its resumption to
// the executor, then checks its condition again.
//
//   while (busy_) {
//       co_await changed_.wait();
//       if (alive.expired()) co_return;
//   }
//
// Destroying the list wakes its waiters too, so none stays suspended
// forever; a woken waiter must check that its owner still exists (see
// Lifetime) before it touches it. A waiter whose executor has closed is
// ended instead of resumed. Used from the executor's thread only.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Resumption.hpp"

#include <coroutine>
#include <memory>
#include <utility>
#include <vector>

namespace qvn {

class WaitList {
public:
    explicit WaitList(Executor& executor) : executor_(executor.handle()) {}
    ~WaitList() { wakeAll(); }
    WaitList(const WaitList&) = delete;
    WaitList& operator=(const WaitList&) = delete;

    void wakeAll() {
        for (auto& waiter : std::exchange(waiters_, {})) {
            executor_.post([waiter = std::move(waiter)] { waiter->resume(); });
        }
    }

    class Awaiter {
    public:
        explicit Awaiter(WaitList& list) : list_(list) {}
        bool await_ready() const noexcept { return false; }
        template <class Promise>
        void await_suspend(std::coroutine_handle<Promise> waiter) {
            list_.waiters_.push_back(std::make_shared<detail::Resumption>(waiter));
        }
        void await_resume() const noexcept {}

    private:
        WaitList& list_;
    };

    [[nodiscard]] Awaiter wait() { return Awaiter(*this); }

private:
    ExecutorHandle executor_;
    std::vector<std::shared_ptr<detail::Resumption>> waiters_;
};

} // namespace qvn
