#pragma once
// A value that tells its subscribers when it is set. Observers are called after the value has changed, in the
// order they subscribed, with the value of the set that triggered them;
// subscribing does not call the observer. An observer may set the value,
// subscribe, or end any subscription (its own included) while it is called;
// one that ends during a notification is not called after that. Main-thread
// use only.
//
// subscribeOn delivers on a later turn of an executor instead: first the
// value at the time of subscribing, then the value of each set, captured
// when it was set, in order. Deliveries still queued when the handle (or
// the Published value) ends are dropped. Subscribing leaves the value as it
// is, so a read-only face (const Published<T>&) can be observed.
//
//   Published<int> count{0};
//   Subscription s = count.subscribe([](const int& n) { ... });
//   count.setIfChanged(3);   // notifies only when 3 differs

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Async/Subscription.hpp"

#include <concepts>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace qvn {

template <class T>
class Published {
public:
    using Observer = std::function<void(const T&)>;

    Published() : Published(T{}) {}
    explicit Published(T initial) : value_(std::move(initial)), registry_(std::make_shared<Registry>()) {}
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    const T& value() const { return value_; }

    // Stores the value and notifies, even when it is equal to the old one.
    void set(T newValue) {
        value_ = std::move(newValue);
        notify();
    }

    // Stores and notifies only when the value differs; returns whether it did.
    bool setIfChanged(T newValue)
        requires std::equality_comparable<T>
    {
        if (value_ == newValue) {
            return false;
        }
        set(std::move(newValue));
        return true;
    }

    Subscription subscribe(Observer observer) const {
        const std::uint64_t id = registry_->nextId++;
        registry_->observers.emplace(id, std::make_shared<Observer>(std::move(observer)));
        return Subscription(registry_, id);
    }

    Subscription subscribeOn(Executor& executor, Observer observer) const {
        // Queued deliveries reach the observer only while the registry still
        // holds the forwarder, which owns the observer.
        auto target = std::make_shared<Observer>(std::move(observer));
        auto post = [&executor, weakTarget = std::weak_ptr<Observer>(target)](const T& value) {
            executor.post([weakTarget, value] {
                if (const auto live = weakTarget.lock()) {
                    (*live)(value);
                }
            });
        };
        post(value_);
        return subscribe([target, post](const T& value) { post(value); });
    }

private:
    struct Registry final : detail::SubscriptionOwner {
        void unsubscribe(std::uint64_t id) override { observers.erase(id); }
        std::uint64_t nextId = 1;
        std::map<std::uint64_t, std::shared_ptr<Observer>> observers;
    };

    void notify() {
        // Copies keep the notification valid if an observer changes the
        // subscriptions, sets again, or destroys this object.
        const std::shared_ptr<Registry> registry = registry_;
        const T current = value_;
        std::vector<std::pair<std::uint64_t, std::shared_ptr<Observer>>> observers(registry->observers.begin(),
                                                                                 registry->observers.end());
        for (const auto& [id, observer] : observers) {
            if (registry->observers.contains(id)) {
                (*observer)(current);
            }
        }
    }

    T value_;
    std::shared_ptr<Registry> registry_;
};

} // namespace qvn
