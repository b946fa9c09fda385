#include "QVNCore/Async/Executor.hpp"

#include <mutex>
#include <utility>

namespace qvn {

// Shared with the handles, which may outlive the executor. The lock is held
// while a post runs, so close() cannot finish in the middle of one.
struct detail::ExecutorGate {
    explicit ExecutorGate(Executor& executor) : executor(&executor) {}

    std::mutex mutex;
    Executor* executor;  // null once closed
};

Executor::Executor() : gate_(std::make_shared<detail::ExecutorGate>(*this)) {}

Executor::~Executor() { close(); }

ExecutorHandle Executor::handle() const { return ExecutorHandle(gate_); }

void Executor::close() noexcept {
    std::lock_guard lock(gate_->mutex);
    gate_->executor = nullptr;
}

// A dropped job is destroyed when the function returns, outside the lock:
// its destructor may post through the same handle.
bool ExecutorHandle::post(Executor::Job job) const {
    if (!gate_) return false;
    std::lock_guard lock(gate_->mutex);
    if (!gate_->executor) return false;
    gate_->executor->post(std::move(job));
    return true;
}

bool ExecutorHandle::postAfter(Duration delay, Executor::Job job) const {
    if (!gate_) return false;
    std::lock_guard lock(gate_->mutex);
    if (!gate_->executor) return false;
    gate_->executor->postAfter(delay, std::move(job));
    return true;
}

} // namespace qvn
