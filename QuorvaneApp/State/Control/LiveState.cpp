/*
 * Locks the weak reference into an owning one that keeps the state alive, or throws.
 */
#include "QuorvaneApp/State/Control/LiveState.hpp"

#include <stdexcept>

namespace qvn {

std::shared_ptr<AppState> live(const std::weak_ptr<AppState>& state) {
    auto strong = state.lock();
    if (!strong) throw std::runtime_error("The application is quitting.");
    return strong;
}

} // namespace qvn
