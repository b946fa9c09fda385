#pragma once
// The thermal level as the system's process information reports it, with
// its change notification, watched on the poller given (one thread for
// every watcher of the stand-ins' state) or on one of its own.

#include "QVNCore/Workload/ThermalStateProviding.hpp"

#include <memory>

namespace qvn::platform {
class Poller;
}

namespace qvn {

class ProcessInfoThermalState final : public ThermalStateProviding {
public:
    explicit ProcessInfoThermalState(std::shared_ptr<platform::Poller> poller = nullptr) : poller_(std::move(poller)) {}

    ThermalLevel current() const override;
    std::unique_ptr<ThermalObservation> observeChanges(Executor& executor, std::function<void()> onChange) override;

private:
    std::shared_ptr<platform::Poller> poller_;
};

} // namespace qvn
