/*
 * Computes the countdown from the caller's time; no clock is read.
 */
#include "QVNCore/Services/WaitChallenge.hpp"

#include <algorithm>

namespace qvn {

WaitChallenge::WaitChallenge(double start, std::int64_t seconds)
    : start_(start), seconds_(std::max<std::int64_t>(0, seconds)) {}

double WaitChallenge::remaining(double at) const {
    // With start 100 and length 30, time 110 leaves 20 and 140 leaves 0.
    return std::max(0.0, static_cast<double>(seconds_) - (at - start_));
}

} // namespace qvn
