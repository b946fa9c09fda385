#pragma once
// The decision of Backpack Mode: from the settings, the readings and the
// latest sample, which apps to slow or pause and whether to give sleep back.
// Pure: it keeps no state and touches no file or process.

#include "QVNCore/KeepAwake/BackpackSettings.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"
#include "QVNCore/Workload/ThermalLevel.hpp"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

struct BackpackCommand {
    enum class Kind { lowerPriority, freeze, restoreSleep };

    Kind kind = Kind::restoreSleep;
    std::vector<std::string> names; // app names; empty for restoreSleep

    static BackpackCommand lowerPriority(std::vector<std::string> names) {
        return {Kind::lowerPriority, std::move(names)};
    }
    static BackpackCommand freeze(std::vector<std::string> names) { return {Kind::freeze, std::move(names)}; }
    static BackpackCommand restoreSleep() { return {Kind::restoreSleep, {}}; }

    bool operator==(const BackpackCommand&) const = default;
};

struct BackpackPlan {
    std::vector<BackpackCommand> commands; // lowerPriority, freeze, restoreSleep: each at most once, in that order
    bool triggered = false;
    bool cooling = false;
    std::string reason;
    bool operator==(const BackpackPlan&) const = default;
};

// The thermal level at which each intensity acts when no temperature can be
// read.
ThermalLevel thermalTrigger(BackpackIntensity intensity);

namespace BackpackPolicy {

inline constexpr double temperatureHysteresis = 5.0;
inline constexpr double workloadHysteresis = 10.0;
inline constexpr std::size_t maxFreezePerStep = 2;
inline constexpr std::int64_t largeAppThresholdMB = 1024;
// Above the trigger by this much, a hot Mac gets its sleep back.
inline constexpr double restoreSleepMargin = 8.0;
// Part of the bundle identifiers of the Vadero app.
inline constexpr std::string_view vaderoBundleFragment = "vadero";

using NameSet = std::set<std::string, std::less<>>;

struct Input {
    BackpackSettings settings;
    ThermalLevel thermal = ThermalLevel::nominal;
    std::optional<double> temperatureC;
    double workloadPercent = 0;
    std::vector<SampledApp> apps;
    NameSet alreadyFrozen;
    NameSet appNamesWithRules;
    bool wasActive = false;
    std::optional<bool> lidClosed;
    NameSet cooldownNames;
    NameSet protectedBundleIds;
    bool operator==(const Input&) const = default;
};

BackpackPlan plan(const Input& input);
bool triggered(const Input& input);
bool cooled(const Input& input);
std::string reason(const Input& input);
std::vector<SampledApp> orderedCandidates(const Input& input);

bool isProtectedName(std::string_view name);
bool isProtectedBundle(std::string_view bundleId);
const NameSet& protectedNames();

} // namespace BackpackPolicy
} // namespace qvn
