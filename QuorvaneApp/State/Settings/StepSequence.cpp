/*
 * Moves the index and derives the dots from it.
 */
#include "QuorvaneApp/State/Settings/StepSequence.hpp"

namespace qvn {

std::vector<bool> StepSequence::dots() const {
    std::vector<bool> dots(count_, false);
    dots[current_] = true;
    return dots;
}

void StepSequence::back() {
    // The index is unsigned, so lowering it at 0 would wrap round.
    if (current_ > 0) --current_;
}

bool StepSequence::forward() {
    if (onLast()) return false;
    ++current_;
    return true;
}

} // namespace qvn
