#pragma once
// What a control of the Workload settings panel does, as a value: the
// widgets only hand it to perform. Every setting writes at once, except
// turning agent-native rules off, which only raises the question; its
// destructive answer turns them off, and either answer lowers it again.

#include "QuorvaneApp/State/Workload/WorkloadSettingsParts.hpp"

#include <variant>

namespace qvn::WorkloadSettings {

namespace Act {

// Saved, then one guard step at once.
struct SetThermalGuard {
    bool on = true;
    bool operator==(const SetThermalGuard&) const = default;
};
struct ChooseEffect {
    FrostEffect effect = FrostEffect::frost;
    bool operator==(const ChooseEffect&) const = default;
};
struct ChooseVisibility {
    FrostVisibility visibility = FrostVisibility::always;
    bool operator==(const ChooseVisibility&) const = default;
};
struct ChooseAnimation {
    FrostAnimation animation = FrostAnimation::melt;
    bool operator==(const ChooseAnimation&) const = default;
};
// The switch: on acts, off only asks.
struct SetAgentNativeRules {
    bool on = false;
    bool operator==(const SetAgentNativeRules&) const = default;
};
// The question's destructive button.
struct TurnAgentRulesOff {
    bool operator==(const TurnAgentRulesOff&) const = default;
};
// The question's "Cancel", or any other way it closes.
struct KeepAgentRules {
    bool operator==(const KeepAgentRules&) const = default;
};

} // namespace Act

using Action = std::variant<Act::SetThermalGuard, Act::ChooseEffect, Act::ChooseVisibility, Act::ChooseAnimation,
                            Act::SetAgentNativeRules, Act::TurnAgentRulesOff, Act::KeepAgentRules>;

// Kept with the dashboard, not in the panel's popup: the popup closes when
// the question's window takes input, and the question must stay.
struct ViewState {
    bool confirmAgentOff = false;

    bool operator==(const ViewState&) const = default;
};

void perform(const Action& action, WorkloadSettingsParts& parts, ViewState& view);

} // namespace qvn::WorkloadSettings
