#pragma once
// How the kit's awaitables hand a suspended coroutine to an executor.
// A Resumption resumes the coroutine at most once; destroyed without having
// resumed it (its job was dropped by a closed executor), it destroys the
// chain of suspended frames from their owner down, so the coroutine neither
// runs into a destroyed object nor leaks. Nothing of the coroutine runs then
// but the destructors of its locals, on the thread that dropped the job.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Task.hpp"

#include <coroutine>
#include <memory>
#include <utility>

namespace qvn::detail {

class Resumption {
public:
    template <class Promise>
    explicit Resumption(std::coroutine_handle<Promise> awaiting) noexcept
        : awaiting_(awaiting), owner_(frameOwner(awaiting)) {}
    Resumption(const Resumption&) = delete;
    Resumption& operator=(const Resumption&) = delete;
    ~Resumption() { end(); }

    void resume() {
        owner_ = {};
        std::exchange(awaiting_, {}).resume();
    }

    // Ends the coroutine now instead of resuming it.
    void end() noexcept {
        if (const auto owner = std::exchange(owner_, {})) {
            awaiting_ = {};
            owner.destroy();
        }
    }

private:
    std::coroutine_handle<> awaiting_;
    std::coroutine_handle<> owner_;
};

// Posts the resumption of `awaiting` through `executor`.
template <class Promise>
void postResumption(const ExecutorHandle& executor, std::coroutine_handle<Promise> awaiting) {
    auto resumption = std::make_shared<Resumption>(awaiting);
    executor.post([resumption] { resumption->resume(); });
}

} // namespace qvn::detail
