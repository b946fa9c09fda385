#pragma once
// The wait challenge: a countdown that must run out. Times are seconds since
// 1970.

#include <cstdint>

namespace qvn {

class WaitChallenge {
public:
    // A negative length counts as none.
    WaitChallenge(double start, std::int64_t seconds);

    double start() const { return start_; }
    std::int64_t seconds() const { return seconds_; }

    // Never below 0; more than the length before the start.
    double remaining(double at) const;
    bool isComplete(double at) const { return remaining(at) <= 0; }

    bool operator==(const WaitChallenge&) const = default;

private:
    double start_;
    std::int64_t seconds_;
};

} // namespace qvn
