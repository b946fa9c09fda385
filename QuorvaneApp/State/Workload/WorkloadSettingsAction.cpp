/*
 * Dispatches each settings action by its type: a visitor built for the one call passes the value
 * on to the parts, or sets or clears the confirmation flag in the view state.
 */
#include "QuorvaneApp/State/Workload/WorkloadSettingsAction.hpp"

namespace qvn::WorkloadSettings {
namespace {

struct Performer {
    WorkloadSettingsParts& parts;
    ViewState& view;

    void operator()(const Act::SetThermalGuard& set) const {
        // The switch is stored first, so the step is started only after the new value has been
        // handed over.
        parts.setThermalGuard(set.on);
        parts.stepThermalGuard();
    }
    void operator()(const Act::ChooseEffect& choice) const { parts.setFrostEffect(choice.effect); }
    void operator()(const Act::ChooseVisibility& choice) const { parts.setFrostVisibility(choice.visibility); }
    void operator()(const Act::ChooseAnimation& choice) const { parts.setFrostAnimation(choice.animation); }
    void operator()(const Act::SetAgentNativeRules& set) const {
        if (set.on) {
            parts.setAgentNativeRules(true);
        } else {
            // The parts are not called here, so the rules stay on until TurnAgentRulesOff arrives.
            view.confirmAgentOff = true;
        }
    }
    void operator()(const Act::TurnAgentRulesOff&) const {
        parts.setAgentNativeRules(false);
        view.confirmAgentOff = false;
    }
    void operator()(const Act::KeepAgentRules&) const { view.confirmAgentOff = false; }
};

} // namespace

void perform(const Action& action, WorkloadSettingsParts& parts, ViewState& view) {
    std::visit(Performer{parts, view}, action);
}

} // namespace qvn::WorkloadSettings
