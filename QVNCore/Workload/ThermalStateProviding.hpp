#pragma once
// Where the present thermal level comes from: the system's process
// information, or a script in tests.

#include "QVNCore/Workload/ThermalLevel.hpp"

namespace qvn {

class ThermalStateProviding {
public:
    virtual ~ThermalStateProviding() = default;
    virtual ThermalLevel current() const = 0;
};

} // namespace qvn
