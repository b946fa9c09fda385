#pragma once
// Moving a coroutine between executors.
//
//   co_await resumeOn(executor);   // continues in a job posted to executor
//   auto s = co_await runOn(samplerContext, sampleInContext(), mainExecutor);
//
// runOn runs op in `target` and hands its result or exception back in
// `back`; this is how a caller awaits an operation of a serial context. The
// executors must outlive the call.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Resumption.hpp"
#include "QVNCore/Async/Task.hpp"

#include <coroutine>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace qvn {

namespace detail {

class ResumeOnAwaiter {
public:
    explicit ResumeOnAwaiter(Executor& executor) : executor_(&executor) {}
    bool await_ready() const noexcept { return false; }
    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> awaiting) const {
        postResumption(executor_->handle(), awaiting);
    }
    void await_resume() const noexcept {}

private:
    Executor* executor_;
};

} // namespace detail

[[nodiscard]] inline detail::ResumeOnAwaiter resumeOn(Executor& executor) {
    return detail::ResumeOnAwaiter(executor);
}

template <class T>
Task<T> runOn(Executor& target, Task<T> op, Executor& back) {
    co_await resumeOn(target);
    std::exception_ptr error;
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> value{};
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(op);
        } else {
            T result = co_await std::move(op);
            value.emplace(std::move(result));
        }
    } catch (...) {
        error = std::current_exception();
    }
    co_await resumeOn(back);
    if (error) {
        std::rethrow_exception(error);
    }
    if constexpr (!std::is_void_v<T>) {
        co_return std::move(*value);
    }
}

} // namespace qvn
