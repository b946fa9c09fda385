#pragma once
// The one rule for an object whose coroutines or timers may outlive it: the
// coroutine holds the object weakly across every suspension and takes it
// again after each; once the object is gone, the coroutine ends without
// acting (a dropped store never sends a command).
//
// An object owned through std::shared_ptr uses weak_from_this() as its weak
// hold. Any other object keeps a Lifetime as its last member, so that it ends
// before the members its coroutines use, and hands them a LifetimeRef:
//
//   Task<void> Poller::loop(LifetimeRef<Poller> self, Executor& executor) {
//       while (true) {
//           co_await sleepFor(executor, interval);
//           const auto poller = self.lock();
//           if (!poller) co_return;          // the poller is gone
//           poller->pollOnce();              // no co_await while it is pinned
//       }
//   }
//   spawn(executor_, loop(lifetime_.ref(*this), executor_));
//
// A pin keeps the object alive while it exists: a Lifetime that ends waits
// for the pins of other threads. Hold a pin only between two suspensions, and
// never end the object on the thread that holds one of its pins.

#include <memory>
#include <mutex>
#include <shared_mutex>

namespace qvn {

namespace detail {

struct LifetimeState {
    std::shared_mutex mutex;
    bool alive = true;
};

} // namespace detail

// The object, while a LifetimeRef::lock() result lives; empty once the object
// is gone.
template <class T>
class LifetimePin {
public:
    LifetimePin() = default;

    explicit operator bool() const noexcept { return object_ != nullptr; }
    T* get() const noexcept { return object_; }
    T* operator->() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }

private:
    template <class>
    friend class LifetimeRef;
    LifetimePin(std::shared_lock<std::shared_mutex> lock, T* object) : lock_(std::move(lock)), object_(object) {}

    std::shared_lock<std::shared_mutex> lock_;
    T* object_ = nullptr;
};

// A weak hold on an object that keeps a Lifetime. Copyable; safe to use from
// any thread.
template <class T>
class LifetimeRef {
public:
    LifetimeRef() = default;

    LifetimePin<T> lock() const {
        if (!state_) return {};
        std::shared_lock hold(state_->mutex);
        if (!state_->alive) return {};
        return LifetimePin<T>(std::move(hold), object_);
    }

    bool expired() const { return !lock(); }

private:
    friend class Lifetime;
    LifetimeRef(std::shared_ptr<detail::LifetimeState> state, T* object)
        : state_(std::move(state)), object_(object) {}

    std::shared_ptr<detail::LifetimeState> state_;
    T* object_ = nullptr;
};

class Lifetime {
public:
    Lifetime() : state_(std::make_shared<detail::LifetimeState>()) {}
    ~Lifetime() { end(); }
    Lifetime(const Lifetime&) = delete;
    Lifetime& operator=(const Lifetime&) = delete;

    template <class T>
    LifetimeRef<T> ref(T& object) const {
        return LifetimeRef<T>(state_, &object);
    }

    // From now on every ref is empty. Waits for pins held on other threads.
    // Idempotent; an owner whose coroutines use other members ends its
    // lifetime first thing in its destructor.
    void end() noexcept {
        std::unique_lock hold(state_->mutex);
        state_->alive = false;
    }

private:
    std::shared_ptr<detail::LifetimeState> state_;
};

} // namespace qvn
