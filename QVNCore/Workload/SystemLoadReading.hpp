#pragma once
// How busy the processors have been.

#include <optional>

namespace qvn {

class SystemLoadReading {
public:
    virtual ~SystemLoadReading() = default;
    // The busy share of processor time since the previous call, 0 to 1;
    // nothing when there is no interval to measure.
    virtual std::optional<double> busyFraction() = 0;
};

} // namespace qvn
