/*
 * Keeps one optional identifier and compares before overwriting it: seeded with A, the updates B,
 * B give true, false.
 */
#include "QVNCore/Services/FocusTracker.hpp"

#include <utility>

namespace qvn {

void FocusTracker::seed(std::optional<std::string> bundleId) { last_ = std::move(bundleId); }

bool FocusTracker::update(std::optional<std::string> bundleId) {
    const bool changed = last_.has_value() && last_ != bundleId;
    last_ = std::move(bundleId);
    return changed;
}

} // namespace qvn
