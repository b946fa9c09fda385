/*
 * Bridges the platform's thermal state to the program's own levels and observation type: a reading
 * asks the platform afresh, and a watch gives it the caller's callback together with a way to post
 * to the caller's executor.
 */
#include "QVNCore/Workload/ProcessInfoThermalState.hpp"

#include "QVNCore/Async/PostingTo.hpp"

#include "platform/ProcessInfo.hpp"

namespace qvn {
namespace {

// Owns the platform's observation by value, so destroying this handle ends that object too.
struct SystemObservation final : ThermalObservation {
    explicit SystemObservation(platform::ThermalStateObservation observation) : observation(std::move(observation)) {}
    platform::ThermalStateObservation observation;
};

} // namespace

ThermalLevel ProcessInfoThermalState::current() const {
    return thermalLevelFromSystem(platform::processInfoThermalState());
}

std::unique_ptr<ThermalObservation> ProcessInfoThermalState::observeChanges(Executor& executor,
                                                                            std::function<void()> onChange) {
    return std::make_unique<SystemObservation>(
        platform::ThermalStateObservation(postingTo(executor), std::move(onChange), poller_));
}

} // namespace qvn
