/*
 * Turns a configuration and a thermal level into plain values for the panel. The model is built
 * afresh on each call and keeps no link to the configuration, so a changed setting shows only in a
 * newly built one. The two sets of fixed texts are built once, on first use, and handed out by
 * reference from then on.
 */
#include "QuorvaneApp/State/Workload/WorkloadSettingsModel.hpp"

#include "QuorvaneApp/State/KeyedEnumTexts.hpp"

#include <cctype>
#include <string>

namespace qvn {

ThermalBadge thermalBadge(ThermalLevel level) {
    std::string name(toString(level));
    // std::toupper is undefined for negative values other than EOF, hence the cast to unsigned
    // char first. An empty name skips the step, as it has no first character to change.
    if (!name.empty()) name[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    return {uiKey("Thermal %1", {name}), isHot(level) ? palette::orange : palette::teal};
}

WorkloadSettingsModel workloadSettingsModel(const AppConfig& config, ThermalLevel level) {
    WorkloadSettingsModel model;
    model.thermal = thermalBadge(level);
    model.thermalGuard = config.thermalGuard;
    model.agentNativeRules = config.agentNativeRules;
    model.effect = config.frostEffect;
    model.effectCaption = detailKey(config.frostEffect);
    // The visibility and animation below are filled in even when this is false, so the model still
    // carries their current values.
    model.frostExtrasShown = config.frostEffect != FrostEffect::off;
    model.visibility = config.frostVisibility;
    model.visibilityCaption = detailKey(config.frostVisibility);
    model.animation = config.frostAnimation;
    model.animationCaption = detailKey(config.frostAnimation);
    return model;
}

const WorkloadSettingsTexts& workloadSettingsTexts() {
    // Filled by position: the order must match the fields of WorkloadSettingsTexts. All of them
    // are UIText, so two swapped lines would still compile and show under the wrong heading.
    static const WorkloadSettingsTexts texts{
        uiKey("Workload settings"),
        uiKey("Thermal guard"),
        uiKey("At serious or critical thermal state, up to three background apps burning ≥8% CPU are slowed to Eco and restored when the Mac cools."),
        uiKey("Frost overlay"),
        uiKey("A visual layer over apps that are frozen. Freezing itself always stops the app — the overlay only shows which ones are paused."),
        uiKey("WHERE THE ICE SHOWS"),
        uiKey("WHEN YOU UNFREEZE"),
        uiKey("A frozen app cannot be minimised or reopened until it is unfrozen. If its window is minimised, use the frozen list on the Quorvane Dock icon, or Unfreeze here."),
        uiKey("Agent-native rules"),
        uiKey("Show agent sessions as rows in this table, with Project and Source columns and the same Eco/Full/Boost/Auto controls as apps."),
        uiKey("Backpack Mode's automatic pause is experimental and off by default. Manual Freeze is separate and unchanged."),
        uiKey("More in Settings: helper, startup, Nuclear and window behaviour."),
    };
    return texts;
}

const AgentOffQuestionTexts& agentOffQuestionTexts() {
    // By position again: title, message, destructive button.
    static const AgentOffQuestionTexts texts{
        uiKey("Turn off Agent-native rules?"),
        uiKey("Every agent session returns to the normal macOS scheduler immediately. Saved project and harness rules stay on disk for next time."),
        uiKey("Turn Off and Restore Defaults"),
    };
    return texts;
}

} // namespace qvn
