#pragma once
// A lazily started coroutine that produces a T (or throws). Nothing runs
// until the task is awaited (co_await std::move(task), or co_await on a call
// that returns one) or started with spawn(). An exception that escapes the
// coroutine is rethrown at the co_await that awaits it. Move-only; a task
// that is destroyed unawaited never runs.
//
//   Task<int> answer() { co_return 42; }
//   Task<void> caller() { int a = co_await answer(); ... }
//
// Where a task resumes after a suspension depends on what it awaited, so
// pass the executor explicitly: sleepFor(executor, d), offMain(executor, fn).
// GCC 12 pitfalls:
// - Coroutine lambdas must not capture: the closure dies with the full
//   expression that called it while the frame lives on. Use member
//   functions, free functions with by-value parameters, or
//   spawn(executor, lambda), which keeps the lambda alive until its task
//   ends.
// - Never co_await inside the conditional operator (c ? co_await a : b):
//   GCC 12 frees a temporary twice there. Use if/else. co_await in
//   conditions, in && and ||, in loops and in argument lists is fine.

#include <atomic>
#include <cassert>
#include <concepts>
#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace qvn {

template <class T = void>
class Task;

namespace detail {

class TaskPromiseBase {
public:
    // The awaiter starts the task with a plain resume() and suspends only if
    // the task did not end inside that call. Whichever of the two reaches
    // the hand-off second resumes the awaiter, so a task that ends without
    // suspending returns to its awaiter without a nested resumption: a loop
    // of such awaits keeps a flat stack even where the compiler does not
    // turn symmetric transfer into a tail call (GCC at -O0).
    struct FinalAwaiter {
        bool await_ready() const noexcept { return false; }
        template <class Promise>
        std::coroutine_handle<> await_suspend(std::coroutine_handle<Promise> finished) noexcept {
            TaskPromiseBase& promise = finished.promise();
            if (promise.handOff()) {
                return promise.continuation_;
            }
            return std::noop_coroutine();
        }
        void await_resume() const noexcept {}
    };

    std::suspend_always initial_suspend() const noexcept { return {}; }
    FinalAwaiter final_suspend() const noexcept { return {}; }
    void unhandled_exception() noexcept { exception_ = std::current_exception(); }

    // Runs the task until it ends or first suspends; true when it has
    // already ended, so `awaiting` goes on without suspending.
    bool start(std::coroutine_handle<> self, std::coroutine_handle<> awaiting,
               std::coroutine_handle<> owner) noexcept {
        continuation_ = awaiting;
        owner_ = owner;
        self.resume();
        return handOff();
    }

    // The coroutine at the top of the chain of awaits this task runs in,
    // which owns every frame below it (each awaiter owns the task it awaits).
    std::coroutine_handle<> owner() const noexcept { return owner_; }

protected:
    void rethrowIfFailed() const {
        if (exception_) {
            std::rethrow_exception(exception_);
        }
    }

private:
    // True for the second caller: the other side has already passed.
    bool handOff() noexcept { return handedOff_.exchange(true, std::memory_order_acq_rel); }

    std::coroutine_handle<> continuation_;
    std::coroutine_handle<> owner_;
    std::exception_ptr exception_;
    std::atomic<bool> handedOff_{false};
};

template <class T>
class TaskPromise final : public TaskPromiseBase {
public:
    Task<T> get_return_object() noexcept;

    template <class U>
        requires std::constructible_from<T, U&&>
    void return_value(U&& value) {
        value_.emplace(std::forward<U>(value));
    }

    T takeResult() {
        rethrowIfFailed();
        assert(value_.has_value());
        return std::move(*value_);
    }

private:
    std::optional<T> value_;
};

template <>
class TaskPromise<void> final : public TaskPromiseBase {
public:
    Task<void> get_return_object() noexcept;
    void return_void() const noexcept {}
    void takeResult() const { rethrowIfFailed(); }
};

// The coroutine that owns the frame of `awaiting`: a task's owner, or the
// awaiting coroutine itself when it is not a task (the one spawn starts).
// Destroying it destroys the whole chain of suspended frames.
template <class Promise>
std::coroutine_handle<> frameOwner(std::coroutine_handle<Promise> awaiting) noexcept {
    if constexpr (std::derived_from<Promise, TaskPromiseBase>) {
        return awaiting.promise().owner();
    } else {
        return awaiting;
    }
}

// What co_await on a task returns: it owns the task's frame from then on.
template <class T>
class TaskAwaiter {
public:
    using Handle = std::coroutine_handle<TaskPromise<T>>;

    explicit TaskAwaiter(Handle handle) noexcept : handle_(handle) {}
    TaskAwaiter(TaskAwaiter&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    TaskAwaiter& operator=(TaskAwaiter&&) = delete;
    ~TaskAwaiter() {
        if (handle_) {
            handle_.destroy();
        }
    }
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    bool await_suspend(std::coroutine_handle<Promise> awaiting) noexcept {
        return !handle_.promise().start(handle_, awaiting, frameOwner(awaiting));
    }
    T await_resume() { return handle_.promise().takeResult(); }

private:
    Handle handle_;
};

} // namespace detail

template <class T>
class [[nodiscard]] Task {
    static_assert(!std::is_reference_v<T>, "Task<T&> is not supported; return a pointer or a value");

public:
    using promise_type = detail::TaskPromise<T>;
    using Handle = std::coroutine_handle<promise_type>;

    Task() noexcept = default;
    Task(Task&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
    Task& operator=(Task&& other) noexcept {
        if (this != &other) {
            destroy();
            handle_ = std::exchange(other.handle_, {});
        }
        return *this;
    }
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;
    ~Task() { destroy(); }

    // False for a default-constructed or moved-from task.
    bool valid() const noexcept { return static_cast<bool>(handle_); }

    // Starts the task; the awaiter resumes when it ends, with its result or
    // its exception. The awaiter runs the task inline on its own thread
    // until the task's first suspension. Awaiting consumes the task.
    detail::TaskAwaiter<T> operator co_await() && noexcept {
        assert(handle_ && "awaiting an empty or already awaited Task");
        return detail::TaskAwaiter<T>(std::exchange(handle_, {}));
    }

private:
    friend class detail::TaskPromise<T>;
    explicit Task(Handle handle) noexcept : handle_(handle) {}

    void destroy() noexcept {
        if (handle_) {
            std::exchange(handle_, {}).destroy();
        }
    }

    Handle handle_;
};

namespace detail {

template <class T>
Task<T> TaskPromise<T>::get_return_object() noexcept {
    return Task<T>(std::coroutine_handle<TaskPromise<T>>::from_promise(*this));
}

inline Task<void> TaskPromise<void>::get_return_object() noexcept {
    return Task<void>(std::coroutine_handle<TaskPromise<void>>::from_promise(*this));
}

} // namespace detail

} // namespace qvn
