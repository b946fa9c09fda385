/*
 * Forwards each setting to the control that handles it: the guard switch and the animation go to
 * the session, the effect and visibility to the workload control, the agent rules to the leases.
 */
#include "QuorvaneApp/State/Workload/WorkloadSettingsParts.hpp"

#include "QuorvaneApp/State/AgentLeases.hpp"
#include "QuorvaneApp/State/BackpackControl.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QVNCore/Async/Detached.hpp"

namespace qvn {

void AppWorkloadSettingsParts::setThermalGuard(bool on) {
    session_.setThermalGuard(on);
}

void AppWorkloadSettingsParts::stepThermalGuard() {
    // The step comes from backpack_ but runs on the session's executor, so this call needs both.
    spawn(session_.context().executor(), backpack_.stepThermalGuard());
}

void AppWorkloadSettingsParts::setFrostEffect(FrostEffect effect) { workload_.setFrostEffect(effect); }

void AppWorkloadSettingsParts::setFrostVisibility(FrostVisibility visibility) {
    workload_.setFrostVisibility(visibility);
}

void AppWorkloadSettingsParts::setFrostAnimation(FrostAnimation animation) {
    session_.setFrostAnimation(animation);
}

void AppWorkloadSettingsParts::setAgentNativeRules(bool on) { leases_.setAgentNativeRules(on); }

} // namespace qvn
