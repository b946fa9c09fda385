#pragma once
// Whatever takes workload samples for the thermal guard: the Sampler, or a
// fake in tests.

#include "QVNCore/Async/Task.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"

namespace qvn {

class SampleProviding {
public:
    virtual ~SampleProviding() = default;
    virtual Task<SampleSnapshot> snapshot() = 0;
};

} // namespace qvn
