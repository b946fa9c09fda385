#pragma once
// The handle of a subscription (to a Published value): the subscription
// lasts as long as the handle. Move-only; safe to outlive what it
// subscribes to.

#include <cstdint>
#include <memory>

namespace qvn {

namespace detail {
class SubscriptionOwner {
public:
    virtual void unsubscribe(std::uint64_t id) = 0;

protected:
    ~SubscriptionOwner() = default;
};
} // namespace detail

class [[nodiscard]] Subscription {
public:
    Subscription() = default;
    Subscription(std::weak_ptr<detail::SubscriptionOwner> owner, std::uint64_t id);
    ~Subscription();
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;

    // Ends the subscription now.
    void reset();

private:
    std::weak_ptr<detail::SubscriptionOwner> owner_;
    std::uint64_t id_ = 0;
};

} // namespace qvn
