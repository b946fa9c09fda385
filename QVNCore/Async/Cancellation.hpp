#pragma once
// Cooperative cancellation, passed explicitly: whoever may cancel holds a
// CancellationSource, the work it may cancel gets a CancellationToken.
// Awaitables of the kit that accept a token (sleepFor) end promptly by
// throwing CancelledError once the token is cancelled. All members are
// thread-safe.
//
//   CancellationSource source;
//   spawn(executor, tick(source.token()));
//   source.cancel();   // a sleepFor(executor, d, token) in tick() throws

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>

namespace qvn {

class CancelledError : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

namespace detail {
struct CancellationState;
}

// Keeps a callback registered with a token; unregisters it when it goes
// away. Move-only.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    ~CancellationRegistration();
    CancellationRegistration(CancellationRegistration&& other) noexcept;
    CancellationRegistration& operator=(CancellationRegistration&& other) noexcept;
    CancellationRegistration(const CancellationRegistration&) = delete;
    CancellationRegistration& operator=(const CancellationRegistration&) = delete;

    void reset();

private:
    friend class CancellationToken;
    CancellationRegistration(std::weak_ptr<detail::CancellationState> state, std::uint64_t id);
    std::weak_ptr<detail::CancellationState> state_;
    std::uint64_t id_ = 0;
};

class CancellationToken {
public:
    // A token that is never cancelled.
    CancellationToken() = default;

    bool isCancelled() const;
    void throwIfCancelled() const;

    // Calls callback once, on the cancelling thread, when the token is
    // cancelled while the registration lives; at once, on this thread, if
    // it already is.
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancellationState> state);
    std::shared_ptr<detail::CancellationState> state_;
};

class CancellationSource {
public:
    CancellationSource();

    CancellationToken token() const;
    bool isCancelled() const;
    // Idempotent; runs the registered callbacks outside any lock.
    void cancel();

private:
    std::shared_ptr<detail::CancellationState> state_;
};

} // namespace qvn
