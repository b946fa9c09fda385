#pragma once
// Lets a coroutine of an object tell, after each suspension, whether the
// object still exists. The object owns a LifetimeToken; each of its
// coroutines takes a Watch first thing, keeps it in its frame, and checks it
// after every co_await before touching the object again. Once the object is
// gone the coroutine ends without acting.
//
//   Task<void> Store::refresh() {
//       const auto alive = lifetime_.watch();
//       co_await sleepFor(executor_, 1s);
//       if (alive.isGone()) co_return;
//       ...
//   }
//
// The object must be destroyed on the executor its coroutines resume on, so
// that it cannot go away between the check and the use.

#include <memory>

namespace qvn {

class LifetimeToken {
public:
    class Watch {
    public:
        bool isGone() const { return token_.expired(); }

    private:
        friend class LifetimeToken;
        explicit Watch(std::weak_ptr<const int> token) : token_(std::move(token)) {}
        std::weak_ptr<const int> token_;
    };

    LifetimeToken() = default;
    LifetimeToken(const LifetimeToken&) = delete;
    LifetimeToken& operator=(const LifetimeToken&) = delete;

    Watch watch() const { return Watch(token_); }

private:
    std::shared_ptr<const int> token_ = std::make_shared<const int>(0);
};

} // namespace qvn
