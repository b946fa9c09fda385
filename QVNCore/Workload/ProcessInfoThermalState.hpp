#pragma once
// The thermal level as the system's process information reports it, with
// its change notification.

#include "QVNCore/Workload/ThermalStateProviding.hpp"

namespace qvn {

struct ProcessInfoThermalState final : ThermalStateProviding {
    ThermalLevel current() const override;
    std::unique_ptr<ThermalObservation> observeChanges(Executor& executor, std::function<void()> onChange) override;
};

} // namespace qvn
