/*
 * Ends a subscription through a weak link to its owner, so a handle that was moved from, or that
 * outlives the owner, resets without effect.
 */
#include "QVNCore/Async/Subscription.hpp"

#include <utility>

namespace qvn {

Subscription::Subscription(std::weak_ptr<detail::SubscriptionOwner> owner, std::uint64_t id)
    : owner_(std::move(owner)), id_(id) {}

Subscription::~Subscription() { reset(); }

Subscription::Subscription(Subscription&& other) noexcept
    : owner_(std::move(other.owner_)), id_(std::exchange(other.id_, 0)) {}

Subscription& Subscription::operator=(Subscription&& other) noexcept {
    if (this != &other) {
        // Ends the subscription held so far; once id_ is overwritten, nothing could end it any
        // more.
        reset();
        owner_ = std::move(other.owner_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void Subscription::reset() {
    if (auto owner = owner_.lock()) {
        owner->unsubscribe(id_);
    }
    owner_.reset();
    id_ = 0;
}

} // namespace qvn
