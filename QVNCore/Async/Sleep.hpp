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
#include "QVNCore/Async/Resumption.hpp"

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

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> awaiting) {
        // Whichever of the timer and the cancellation comes first resumes
        // the coroutine. Both may run on other threads, and the coroutine may
        // resume before this function returns, so after the first line only
        // locals are touched.
        auto state = state_ = std::make_shared<State>(awaiting, executor_->handle());
        const CancellationToken token = token_;
        const Duration duration = duration_;
        std::lock_guard lock(state->mutex);
        // Weakly: the registration lives in the state.
        state->registration = token.onCancel([weak = std::weak_ptr<State>(state)] {
            if (const auto state = weak.lock()) {
                state->executor.post([wake = std::make_shared<Wake>(state, true)] { wake->run(); });
            }
        });
        state->executor.postAfter(duration, [wake = std::make_shared<Wake>(state, false)] { wake->run(); });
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
        template <class Promise>
        State(std::coroutine_handle<Promise> awaiting, ExecutorHandle executor)
            : resumption(awaiting), executor(std::move(executor)) {}
        Resumption resumption;
        ExecutorHandle executor;
        std::atomic<bool> finished{false};
        bool cancelled = false;  // written before the resumption
        std::mutex mutex;        // orders the registration's setting and reset
        CancellationRegistration registration;
    };

    // The first wake to run resumes the sleeper. One that is dropped unrun
    // (the executor closed) before any other ran ends the sleeper instead.
    class Wake {
    public:
        Wake(std::shared_ptr<State> state, bool cancelled) : state_(std::move(state)), cancelled_(cancelled) {}
        Wake(const Wake&) = delete;
        Wake& operator=(const Wake&) = delete;
        ~Wake() {
            if (!ran_ && !state_->finished.exchange(true)) {
                state_->resumption.end();
            }
        }
        void run() {
            ran_ = true;
            if (!state_->finished.exchange(true)) {
                state_->cancelled = cancelled_;
                state_->resumption.resume();
            }
        }

    private:
        std::shared_ptr<State> state_;
        bool cancelled_;
        bool ran_ = false;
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
