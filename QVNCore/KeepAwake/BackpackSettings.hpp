#pragma once
// How Backpack Mode acts: its trigger, what it does to heavy background apps,
// and the apps it spares or takes first.

#include "QVNCore/KeepAwake/ConfigEnums.hpp"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

struct BackpackSettings {
    bool enabled = false;
    BackpackIntensity intensity = BackpackIntensity::moderate;
    BackpackBasis basis = BackpackBasis::temperature;
    std::optional<double> temperatureThreshold;  // degrees Celsius; none uses the preset
    std::optional<double> workloadThreshold;     // percent; none uses the preset
    bool lowerPriority = true;
    bool freezeApps = false;
    bool restoreSleep = true;
    bool onlyWhenLidClosed = true;
    bool respectManualThaw = true;
    std::int64_t manualThawCooldownSeconds = 300;
    bool allowLargeAppFreeze = false;
    BackpackFreezeOrder freezeOrder = BackpackFreezeOrder::usage;
    std::vector<std::string> whitelist;    // bundle identifiers never touched
    std::vector<std::string> blacklist;    // bundle identifiers paused first
    std::vector<std::string> customOrder;  // the user's order for myList

    double effectiveTemperature() const;
    double effectiveWorkload() const;

    bool operator==(const BackpackSettings&) const = default;
};

// Thresholds that are not set are left out rather than written as null.
void to_json(nlohmann::json& json, const BackpackSettings& settings);

// Lenient per member (absent or null gives the default, an unknown
// enumeration text its default case), strict per type: throws JsonError.
// Members this build does not know are dropped.
void from_json(const nlohmann::json& json, BackpackSettings& settings);

} // namespace qvn
