/*
 * Sources and tokens share ownership of one state, while registrations hold it weakly and so do
 * not keep it alive. onCancel() either stores a callback there or, once cancelled, runs it on the
 * spot; cancel() sets the flag once and takes all stored callbacks out. Callbacks run and are
 * destroyed outside the mutex, because they may call back into the same state.
 */
#include "QVNCore/Async/Cancellation.hpp"

#include <map>
#include <mutex>
#include <utility>

namespace qvn {

namespace detail {
// The mutex guards every other field. Ids start at 1, so the 0 of an empty registration matches no
// entry; the ordered map makes callbacks run in the order they were registered.
struct CancellationState {
    std::mutex mutex;
    bool cancelled = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;
};
} // namespace detail

CancellationRegistration::CancellationRegistration(std::weak_ptr<detail::CancellationState> state,
                                                   std::uint64_t id)
    : state_(std::move(state)), id_(id) {}

CancellationRegistration::~CancellationRegistration() { reset(); }

CancellationRegistration::CancellationRegistration(CancellationRegistration&& other) noexcept
    : state_(std::move(other.state_)), id_(std::exchange(other.id_, 0)) {}

CancellationRegistration& CancellationRegistration::operator=(CancellationRegistration&& other) noexcept {
    if (this != &other) {
        // Unregisters the callback held so far, which would otherwise stay stored with no
        // registration to remove it.
        reset();
        state_ = std::move(other.state_);
        id_ = std::exchange(other.id_, 0);
    }
    return *this;
}

void CancellationRegistration::reset() {
    if (auto state = state_.lock()) {
        // Declared outside the locked block so that the callback's captures are destroyed after
        // the unlock; a destructor among them that used this state would otherwise deadlock.
        std::function<void()> removed;
        {
            std::lock_guard lock(state->mutex);
            auto found = state->callbacks.find(id_);
            if (found != state->callbacks.end()) {
                removed = std::move(found->second);
                state->callbacks.erase(found);
            }
        }
    }
    state_.reset();
    id_ = 0;
}

CancellationToken::CancellationToken(std::shared_ptr<detail::CancellationState> state)
    : state_(std::move(state)) {}

bool CancellationToken::isCancelled() const {
    if (!state_) {
        return false;
    }
    std::lock_guard lock(state_->mutex);
    return state_->cancelled;
}

void CancellationToken::throwIfCancelled() const {
    if (isCancelled()) {
        throw CancelledError();
    }
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const {
    // A default token can never be cancelled, so the callback is dropped without running.
    if (!state_) {
        return {};
    }
    {
        // The flag check and the insertion share one lock, so a concurrent cancel() either finds
        // the callback stored or has already set the flag seen here.
        std::lock_guard lock(state_->mutex);
        if (!state_->cancelled) {
            const std::uint64_t id = state_->nextId++;
            state_->callbacks.emplace(id, std::move(callback));
            return CancellationRegistration(state_, id);
        }
    }
    callback();
    return {};
}

CancellationSource::CancellationSource() : state_(std::make_shared<detail::CancellationState>()) {}

CancellationToken CancellationSource::token() const { return CancellationToken(state_); }

bool CancellationSource::isCancelled() const { return token().isCancelled(); }

void CancellationSource::cancel() {
    std::map<std::uint64_t, std::function<void()>> callbacks;
    {
        std::lock_guard lock(state_->mutex);
        if (state_->cancelled) {
            return;
        }
        state_->cancelled = true;
        // Emptying the map under the lock hands each callback to this call alone; a later reset()
        // finds nothing to remove.
        callbacks.swap(state_->callbacks);
    }
    for (auto& [id, callback] : callbacks) {
        callback();
    }
}

} // namespace qvn
