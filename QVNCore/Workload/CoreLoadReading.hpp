#pragma once
// The source of per-CPU load samples.

#include "QVNCore/Workload/CoreLoadSample.hpp"

#include <optional>

namespace qvn {

class CoreLoadReading {
public:
    virtual ~CoreLoadReading() = default;
    // Nothing when the load cannot be told yet or at all.
    virtual std::optional<CoreLoadSample> sample() = 0;
};

} // namespace qvn
