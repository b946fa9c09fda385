#pragma once
// co_await offMain(executor, fn): runs the blocking fn on a worker thread
// and resumes the awaiting coroutine on `executor` with fn's result. An
// exception from fn is rethrown at the co_await. The awaiting coroutine's frame outlives the
// call, so fn may capture the coroutine's locals by reference; nothing else
// runs fn concurrently with the caller's own code, but fn must not touch
// main-thread state. When the executor has closed by the time fn returns,
// the coroutine does not resume: its frames are destroyed.
//
//   const auto result = co_await offMain(executor, [&] { return BoundedProcess::run(path, args, 5); });
//
// GCC 12 destroys a temporary lambda that captures a std::string by value
// twice when it is written inside the co_await expression; give such a
// lambda a name first and pass it with std::move.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Resumption.hpp"
#include "QVNCore/Async/WorkerPool.hpp"

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace qvn {

namespace detail {

template <class F>
class OffMainAwaiter {
public:
    using Result = std::invoke_result_t<F&>;

    OffMainAwaiter(Executor& executor, WorkerPool& pool, F function)
        : executor_(&executor), pool_(&pool), function_(std::move(function)) {}

    bool await_ready() const noexcept { return false; }

    template <class Promise>
    void await_suspend(std::coroutine_handle<Promise> awaiting) {
        // The worker finishes with the post; from then on the coroutine may
        // run, so neither side touches this awaiter after it. An executor
        // closed meanwhile drops the resumption, which ends the coroutine.
        auto resumption = std::make_shared<Resumption>(awaiting);
        pool_->submit([this, back = executor_->handle(), resumption] {
            run();
            back.post([resumption] { resumption->resume(); });
        });
    }

    Result await_resume() {
        if (error_) {
            std::rethrow_exception(error_);
        }
        if constexpr (!std::is_void_v<Result>) {
            return std::move(*value_);
        }
    }

private:
    void run() {
        try {
            if constexpr (std::is_void_v<Result>) {
                std::invoke(function_);
            } else {
                value_.emplace(std::invoke(function_));
            }
        } catch (...) {
            error_ = std::current_exception();
        }
    }

    Executor* executor_;
    WorkerPool* pool_;
    F function_;
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value_{};
    std::exception_ptr error_;
};

} // namespace detail

template <class F>
    requires std::invocable<F&>
[[nodiscard]] detail::OffMainAwaiter<F> offMain(Executor& executor, WorkerPool& pool, F function) {
    return detail::OffMainAwaiter<F>(executor, pool, std::move(function));
}

// On the process-wide pool.
template <class F>
    requires std::invocable<F&>
[[nodiscard]] detail::OffMainAwaiter<F> offMain(Executor& executor, F function) {
    return offMain(executor, WorkerPool::shared(), std::move(function));
}

} // namespace qvn
