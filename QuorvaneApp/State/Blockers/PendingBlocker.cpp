/*
 * Takes the record by value, so resetting the pending one cannot invalidate it.
 */
#include "QuorvaneApp/State/Blockers/PendingBlocker.hpp"

namespace qvn {

void PendingBlocker::confirm(SleepAssertion presented) {
    pending_.reset();
    if (end_) end_(std::move(presented));
}

} // namespace qvn
