#pragma once
// spawn: starts a task that nobody awaits (fire and forget). The start
// is posted to the executor (spawn itself never runs the task), the task
// runs there until its first suspension, and its frame lives until it ends.
// The returned SpawnHandle may be dropped; keep it to observe the end, read
// the result or cancel.
//
// An exception other than CancelledError that ends a spawned task is written
// to the log with the "[QVN] " prefix (and kept in the handle), so it
// never vanishes silently. CancelledError is a normal end and is only kept.
//
//   spawn(executor, store.refresh());                       // a Task<T>
//   spawn(executor, [this]() -> Task<void> { co_await tick(); });
//   auto h = spawn(executor, [this](CancellationToken cancel) -> Task<void> {
//       co_await sleepFor(executor_, std::chrono::seconds(1), cancel); });
//   h.cancel();
//
// Jobs dropped by a closed executor take the task's frames with them,
// whether it had started or not; the handle then reports CancelledError. A
// task suspended forever on something else keeps its frame, so tests run
// theirs to the end.

#include "QVNCore/Async/Cancellation.hpp"
#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Support/Log.hpp"

#include <atomic>
#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

namespace qvn {

namespace detail {

template <class T>
struct SpawnState {
    std::atomic<bool> done{false};
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    std::exception_ptr error;
    CancellationSource cancellation;
};

// The frame of the driver coroutine destroys itself when it ends.
struct DetachedCoroutine {
    struct promise_type {
        DetachedCoroutine get_return_object() noexcept {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        std::suspend_always initial_suspend() const noexcept { return {}; }
        std::suspend_never final_suspend() const noexcept { return {}; }
        void return_void() const noexcept {}
        // The driver catches everything itself.
        void unhandled_exception() const noexcept { std::terminate(); }
    };
    std::coroutine_handle<promise_type> handle;
};

// Owns a driver that has not started yet, so that a dropped start job frees
// the frame instead of leaking it.
class PendingStart {
public:
    explicit PendingStart(std::coroutine_handle<> handle) noexcept : handle_(handle) {}
    PendingStart(const PendingStart&) = delete;
    PendingStart& operator=(const PendingStart&) = delete;
    ~PendingStart() {
        if (handle_) {
            handle_.destroy();
        }
    }
    void start() { std::exchange(handle_, {}).resume(); }

private:
    std::coroutine_handle<> handle_;
};

inline void reportSpawnFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const CancelledError&) {
    } catch (const std::exception& exception) {
        logLine(std::string("[QVN] a spawned task ended with an exception: ") + exception.what());
    } catch (...) {
        logLine("[QVN] a spawned task ended with an unknown exception");
    }
}

template <class F>
    requires std::invocable<F&, CancellationToken> || std::invocable<F&>
auto startTask(F& factory, const CancellationToken& token) {
    if constexpr (std::invocable<F&, CancellationToken>) {
        return std::invoke(factory, token);
    } else {
        return std::invoke(factory);
    }
}

template <class>
struct TaskResult;
template <class T>
struct TaskResult<Task<T>> {
    using type = T;
};

template <class F>
concept TaskFactory = requires(F& factory, const CancellationToken& token) {
    typename TaskResult<decltype(startTask(factory, token))>::type;
};

// `factory` lives in this frame, so a capturing lambda stays alive while the
// task it returned runs.
// Marks the task ended as cancelled when its frames are destroyed before it
// ended (its executor closed under it).
template <class T>
struct EndWhenDestroyed {
    SpawnState<T>& state;
    ~EndWhenDestroyed() {
        if (!state.done.load(std::memory_order_acquire)) {
            state.error = std::make_exception_ptr(CancelledError());
            state.done.store(true, std::memory_order_release);
        }
    }
};

template <class T, class F>
DetachedCoroutine drive(F factory, std::shared_ptr<SpawnState<T>> state) {
    const EndWhenDestroyed<T> endGuard{*state};
    const CancellationToken token = state->cancellation.token();
    std::exception_ptr error;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await startTask(factory, token);
            state->value = true;
        } else {
            T value = co_await startTask(factory, token);
            state->value.emplace(std::move(value));
        }
    } catch (...) {
        error = std::current_exception();
    }
    if (error) {
        state->error = error;
        reportSpawnFailure(error);
    }
    state->done.store(true, std::memory_order_release);
}

} // namespace detail

template <class T = void>
class SpawnHandle {
public:
    SpawnHandle() = default;

    bool isDone() const { return state_ && state_->done.load(std::memory_order_acquire); }

    // The exception that ended the task, or null.
    std::exception_ptr error() const { return isDone() ? state_->error : nullptr; }

    // The task's result; rethrows its exception; std::logic_error while it
    // runs.
    decltype(auto) result() const {
        if (!isDone()) {
            throw std::logic_error("the spawned task has not ended");
        }
        if (state_->error) {
            std::rethrow_exception(state_->error);
        }
        if constexpr (!std::is_void_v<T>) {
            return static_cast<const T&>(*state_->value);
        }
    }

    // Cancels the token that a factory taking a CancellationToken received.
    void cancel() const {
        if (state_) {
            state_->cancellation.cancel();
        }
    }

    // Made by spawn.
    explicit SpawnHandle(std::shared_ptr<detail::SpawnState<T>> state) : state_(std::move(state)) {}

private:
    std::shared_ptr<detail::SpawnState<T>> state_;
};

// Spawns the task that factory() (or factory(token)) returns; the factory is
// called on the executor when the start job runs.
template <detail::TaskFactory F>
auto spawn(Executor& executor, F factory) {
    using T = typename detail::TaskResult<
        decltype(detail::startTask(factory, std::declval<const CancellationToken&>()))>::type;
    auto state = std::make_shared<detail::SpawnState<T>>();
    auto driver = detail::drive<T>(std::move(factory), state);
    auto pending = std::make_shared<detail::PendingStart>(driver.handle);
    executor.post([pending] { pending->start(); });
    return SpawnHandle<T>(std::move(state));
}

template <class T>
SpawnHandle<T> spawn(Executor& executor, Task<T> task) {
    return spawn(executor, [task = std::move(task)]() mutable { return std::move(task); });
}

} // namespace qvn
