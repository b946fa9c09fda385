/*
 * Numbers turns under a mutex and lets a waiter through only when current_ equals its number.
 */
#include "QVNCore/Async/TurnOrder.hpp"

#include <utility>

namespace qvn {

TurnOrder::Turn::Turn(Turn&& other) noexcept : order_(std::move(other.order_)), number_(other.number_) {}

void TurnOrder::Turn::wait() const {
    if (order_) order_->waitFor(number_);
}

void TurnOrder::Turn::pass() {
    if (const auto order = std::exchange(order_, nullptr)) order->passed(number_);
}

TurnOrder::Turn TurnOrder::take(const std::shared_ptr<TurnOrder>& order) {
    const std::lock_guard lock(order->mutex_);
    return Turn(order, order->taken_++);
}

void TurnOrder::waitFor(std::uint64_t number) {
    std::unique_lock lock(mutex_);
    moved_.wait(lock, [&] { return current_ == number; });
}

// If turns 0 to 2 are taken and 1 passes first, it stays in passedAhead_; passing 0 then moves
// current_ to 2. Waiters want different numbers, so notify_one could wake the wrong one.
void TurnOrder::passed(std::uint64_t number) {
    {
        const std::lock_guard lock(mutex_);
        passedAhead_.insert(number);
        while (passedAhead_.erase(current_) > 0) ++current_;
    }
    moved_.notify_all();
}

} // namespace qvn
