/*
 * Resolves the thresholds of Backpack Mode and converts its settings to and from JSON. The presets
 * come in only when a threshold is asked for, so an unset one stays unset through saving and
 * loading. A new setting has to be added to both conversions, or it will not survive a round trip.
 */
#include "QVNCore/KeepAwake/BackpackSettings.hpp"

#include "QVNCore/Support/JsonMembers.hpp"

#include <nlohmann/json.hpp>

namespace qvn {

// A threshold the user set replaces the preset entirely, whatever the intensity: with none,
// moderate gives 82; with 70 set, every intensity gives 70.
double BackpackSettings::effectiveTemperature() const {
    return temperatureThreshold.value_or(temperatureC(intensity));
}

double BackpackSettings::effectiveWorkload() const {
    return workloadThreshold.value_or(workloadPercent(intensity));
}

void to_json(nlohmann::json& json, const BackpackSettings& settings) {
    json = {
        {"enabled", settings.enabled},
        {"intensity", toString(settings.intensity)},
        {"basis", toString(settings.basis)},
        {"lowerPriority", settings.lowerPriority},
        {"freezeApps", settings.freezeApps},
        {"restoreSleep", settings.restoreSleep},
        {"onlyWhenLidClosed", settings.onlyWhenLidClosed},
        {"respectManualThaw", settings.respectManualThaw},
        {"manualThawCooldownSeconds", settings.manualThawCooldownSeconds},
        {"allowLargeAppFreeze", settings.allowLargeAppFreeze},
        {"freezeOrder", toString(settings.freezeOrder)},
        {"whitelist", settings.whitelist},
        {"blacklist", settings.blacklist},
        {"customOrder", settings.customOrder},
    };
    // Leaving the member out keeps "not set" distinct from a number, so after loading the trigger
    // still follows later changes of intensity.
    if (settings.temperatureThreshold) json["temperatureThreshold"] = *settings.temperatureThreshold;
    if (settings.workloadThreshold) json["workloadThreshold"] = *settings.workloadThreshold;
}

void from_json(const nlohmann::json& json, BackpackSettings& settings) {
    // Checked before any field is assigned, so a value of the wrong shape leaves the settings as
    // they were.
    if (!json.is_object()) throw JsonError("the Backpack settings are not an object");
    // Takes the fallbacks from the member initialisers, which keeps the default values in one
    // place.
    const BackpackSettings defaults;
    settings.enabled = optionalBool(json, "enabled").value_or(defaults.enabled);
    settings.intensity = enumMemberOr(json, "intensity", defaults.intensity);
    settings.basis = enumMemberOr(json, "basis", defaults.basis);
    // No fallback to a default number here: an empty optional is itself the meaningful value and
    // selects the preset.
    settings.temperatureThreshold = optionalNumber(json, "temperatureThreshold");
    settings.workloadThreshold = optionalNumber(json, "workloadThreshold");
    settings.lowerPriority = optionalBool(json, "lowerPriority").value_or(defaults.lowerPriority);
    settings.freezeApps = optionalBool(json, "freezeApps").value_or(defaults.freezeApps);
    settings.restoreSleep = optionalBool(json, "restoreSleep").value_or(defaults.restoreSleep);
    settings.onlyWhenLidClosed = optionalBool(json, "onlyWhenLidClosed").value_or(defaults.onlyWhenLidClosed);
    settings.respectManualThaw = optionalBool(json, "respectManualThaw").value_or(defaults.respectManualThaw);
    settings.manualThawCooldownSeconds = optionalInteger<std::int64_t>(json, "manualThawCooldownSeconds")
                                             .value_or(defaults.manualThawCooldownSeconds);
    settings.allowLargeAppFreeze = optionalBool(json, "allowLargeAppFreeze").value_or(defaults.allowLargeAppFreeze);
    settings.freezeOrder = enumMemberOr(json, "freezeOrder", defaults.freezeOrder);
    settings.whitelist = optionalStringArray(json, "whitelist").value_or(defaults.whitelist);
    settings.blacklist = optionalStringArray(json, "blacklist").value_or(defaults.blacklist);
    settings.customOrder = optionalStringArray(json, "customOrder").value_or(defaults.customOrder);
}

} // namespace qvn
