/*
 * Counts holds in a shared int that each Hold watches weakly, so one that outlives the gate finds
 * nothing to lower.
 */
#include "QuorvaneApp/State/ShutdownGate.hpp"

#include <utility>

namespace qvn {

ShutdownGate::Hold ShutdownGate::hold() {
    ++*holds_;
    return Hold(holds_);
}

ShutdownGate::Hold& ShutdownGate::Hold::operator=(Hold&& other) noexcept {
    if (this != &other) {
        release();
        holds_ = std::exchange(other.holds_, {});
    }
    return *this;
}

ShutdownGate::Hold::~Hold() { release(); }

void ShutdownGate::Hold::release() {
    // Emptying holds_ first keeps a second release from lowering the count twice.
    if (const auto holds = std::exchange(holds_, {}).lock()) --*holds;
}

} // namespace qvn
