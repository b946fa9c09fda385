#pragma once
// co_await sleepFor(executor, d[, token]): suspends for d on the executor's
// clock and resumes on that executor (virtual time under ManualExecutor).
// When the token is cancelled before the time is up, the sleep resumes
// promptly (through a post to the executor) and throws CancelledError; an
// already cancelled token throws without suspending.
//
//   co_await sleepFor(executor, std::chrono::seconds(1), cancel);
//   try { co_await sleepFor(executor, 500ms, cancel); } catch (const CancelledError&) {}

#include "QVNCore/Async/Cancellation.hpp"
#include "QVNCore/Async/Executor.hpp"

#include <atomic>
#include <coroutine>
#include <memory>
#include <mutex>

namespace qvn {

namespace detail {

class SleepAwaiter {
public:
    SleepAwaiter(Executor& executor, Duration duration, CancellationToken token)
        : executor_(&executor), duration_(duration), token_(std::move(token)) {}

    bool await_ready() const { return token_.isCancelled(); }

    void await_suspend(std::coroutine_handle<> awaiting) {
        // Whichever of the timer and the cancellation comes first resumes
        // the coroutine. Both may run on other threads, and the coroutine may
        // resume before this function returns, so after the first line only
        // locals are touched.
        auto state = state_ = std::make_shared<State>(awaiting, *executor_);
        const CancellationToken token = token_;
        const Duration duration = duration_;
        std::lock_guard lock(state->mutex);
        state->registration = token.onCancel([state] {
            if (!state->finished.exchange(true)) {
                state->cancelled = true;
                state->executor.post([state] { state->awaiting.resume(); });
            }
        });
        state->executor.postAfter(duration, [state] {
            if (!state->finished.exchange(true)) {
                state->awaiting.resume();
            }
        });
    }

    void await_resume() {
        if (!state_) {
            throw CancelledError();
        }
        std::lock_guard lock(state_->mutex);
        state_->registration.reset();
        if (state_->cancelled) {
            throw CancelledError();
        }
    }

private:
    struct State {
        State(std::coroutine_handle<> awaiting, Executor& executor) : awaiting(awaiting), executor(executor) {}
        std::coroutine_handle<> awaiting;
        Executor& executor;
        std::atomic<bool> finished{false};
        bool cancelled = false;  // written before the resumption is posted
        std::mutex mutex;        // orders the registration's setting and reset
        CancellationRegistration registration;
    };

    Executor* executor_;
    Duration duration_;
    CancellationToken token_;
    std::shared_ptr<State> state_;
};

} // namespace detail

[[nodiscard]] inline detail::SleepAwaiter sleepFor(Executor& executor, Duration duration,
                                                   CancellationToken token = {}) {
    return detail::SleepAwaiter(executor, duration, std::move(token));
}

} // namespace qvn
