#pragma once
// The Workload settings panel as it stands for a configuration and a
// thermal level: the header's thermal text and colour, each switch's and
// segment's value, the caption of each current value, and whether the
// frost extras (where the ice shows, how it goes, the minimise note) show,
// which is only while the effect is not off. Its fixed texts are keys.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/Workload/ThermalLevel.hpp"

namespace qvn {

// "Thermal Serious": the level capitalised and put in verbatim; orange
// while hot, teal otherwise.
struct ThermalBadge {
    UIText text;
    Srgb colour;

    bool operator==(const ThermalBadge&) const = default;
};
ThermalBadge thermalBadge(ThermalLevel level);

struct WorkloadSettingsModel {
    ThermalBadge thermal;
    bool thermalGuard = true;
    bool agentNativeRules = false;
    FrostEffect effect = FrostEffect::frost;
    UIText effectCaption;
    bool frostExtrasShown = true;
    FrostVisibility visibility = FrostVisibility::always;
    UIText visibilityCaption;
    FrostAnimation animation = FrostAnimation::melt;
    UIText animationCaption;

    bool operator==(const WorkloadSettingsModel&) const = default;
};
WorkloadSettingsModel workloadSettingsModel(const AppConfig& config, ThermalLevel level);

// The panel's fixed texts, in the order they stand.
struct WorkloadSettingsTexts {
    UIText title;
    UIText guardTitle;
    UIText guardCaption;
    UIText frostTitle;
    UIText frostCaption;
    UIText visibilityTitle;
    UIText animationTitle;
    UIText minimiseNote;
    UIText agentTitle;
    UIText agentCaption;
    UIText backpackNote;
    UIText settingsNote;
};
const WorkloadSettingsTexts& workloadSettingsTexts();

// The question before agent-native rules go off.
struct AgentOffQuestionTexts {
    UIText title;
    UIText message;
    UIText destructive;
};
const AgentOffQuestionTexts& agentOffQuestionTexts();

} // namespace qvn
