#pragma once
// Where the present thermal level comes from, and word of its changes: the
// system's process information, or a script in tests.

#include "QVNCore/Async/Executor.hpp"
#include "QVNCore/Workload/ThermalLevel.hpp"

#include <functional>
#include <memory>

namespace qvn {

// Change reports last as long as this handle. Once it is gone no further
// report runs, not even one already posted.
class ThermalObservation {
public:
    virtual ~ThermalObservation() = default;
};

class ThermalStateProviding {
public:
    virtual ~ThermalStateProviding() = default;
    virtual ThermalLevel current() const = 0;
    // Runs `onChange` on `executor` each time the system's thermal state
    // changes.
    virtual std::unique_ptr<ThermalObservation> observeChanges(Executor& executor, std::function<void()> onChange) = 0;
};

} // namespace qvn
