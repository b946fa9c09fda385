/*
 * Edits a BackpackSettings draft in place and derives the sheet's texts and rows from it, keeping
 * no state of its own. Adding and removing reach their vector through listFor, so the PickerTarget
 * decides which list changes, while move works on the custom order alone. The two thresholds are
 * optional overrides: setThreshold fills one, and choosing a preset empties both. settingsOnDone
 * finally merges the draft into the settings current at that moment.
 */
#include "QuorvaneApp/State/Backpack/BackpackSheet.hpp"

#include <algorithm>
#include <cmath>

namespace qvn {

std::vector<std::string>& listFor(BackpackSettings& draft, PickerTarget target) {
    switch (target) {
    case PickerTarget::whitelist: return draft.whitelist;
    case PickerTarget::blacklist: return draft.blacklist;
    case PickerTarget::custom: break;
    }
    // custom leaves the switch by break and returns here, which gives the function a result on
    // every path without a default label.
    return draft.customOrder;
}

const std::vector<std::string>& listFor(const BackpackSettings& draft, PickerTarget target) {
    // The cast only lets both overloads share one switch: the mutable one merely picks a member,
    // and the caller gets it back as const.
    return listFor(const_cast<BackpackSettings&>(draft), target);
}

void choosePreset(BackpackSettings& draft, BackpackIntensity intensity) {
    draft.intensity = intensity;
    // A custom threshold takes precedence over the intensity's, so one left set would hide the
    // preset just chosen.
    clearCustomThresholds(draft);
}

void clearCustomThresholds(BackpackSettings& draft) {
    draft.temperatureThreshold.reset();
    draft.workloadThreshold.reset();
}

void move(BackpackSettings& draft, const std::string& bundleId, int step) {
    std::vector<std::string>& list = draft.customOrder;
    const auto found = std::ranges::find(list, bundleId);
    if (found == list.end()) return;
    const auto from = found - list.begin();
    const auto to = from + step;
    // With three entries, index 2 moved by +1 gives 3 and index 0 moved by -1 gives -1; both leave
    // the list alone. The sum is signed, so the negative case is caught before the casts to
    // size_t.
    if (to < 0 || to >= static_cast<std::ptrdiff_t>(list.size())) return;
    std::swap(list[static_cast<std::size_t>(from)], list[static_cast<std::size_t>(to)]);
}

void removeFromMyList(BackpackSettings& draft, const std::string& bundleId) {
    removeFrom(draft, PickerTarget::custom, bundleId);
}

void removeFrom(BackpackSettings& draft, PickerTarget target, const std::string& bundleId) {
    std::erase(listFor(draft, target), bundleId);
}

void add(BackpackSettings& draft, const std::string& bundleId, PickerTarget target) {
    std::vector<std::string>& list = listFor(draft, target);
    if (std::ranges::find(list, bundleId) == list.end()) list.push_back(bundleId);
}

double thresholdValue(const BackpackSettings& draft, BackpackBasis basis) {
    return basis == BackpackBasis::temperature ? draft.effectiveTemperature() : draft.effectiveWorkload();
}

std::string thresholdText(double value, BackpackBasis basis) {
    // llround takes halves away from zero: 82.5 shows as 83°C, while the draft keeps the unrounded
    // value.
    return std::to_string(std::llround(value)) + (basis == BackpackBasis::temperature ? "°C" : "%");
}

void setThreshold(BackpackSettings& draft, BackpackBasis basis, double value) {
    (basis == BackpackBasis::temperature ? draft.temperatureThreshold : draft.workloadThreshold) = value;
}

bool usePresetShown(const BackpackSettings& draft) {
    return draft.temperatureThreshold.has_value() || draft.workloadThreshold.has_value();
}

bool hasTemperatureReading(const BackpackStatus& status) {
    return status.hasSample && status.temperatureC.has_value();
}

UIText temperatureStatusText(const BackpackStatus& status) {
    // Tested first, because before a sample arrives a missing temperature says nothing about the
    // sensor.
    if (!status.hasSample) return uiKey("Reading the temperature sensor…");
    if (status.temperatureC) return uiKey("The Mac reports a temperature sensor; the guard uses it.");
    return uiKey("No numeric sensor is readable right now, so the guard follows macOS thermal pressure instead. The threshold below is used when a sensor is available.");
}

UIText cooldownDetail(std::int64_t cooldownSeconds) {
    // The division drops the remainder: 150 seconds read as 2 minutes and 59 as 0, while -30 is
    // raised to 0 beforehand.
    const std::int64_t minutes = std::max<std::int64_t>(cooldownSeconds, 0) / 60;
    return uiKey("A manual unfreeze starts a %1-minute cooldown so the next tick cannot re-freeze the app.",
                 {std::to_string(minutes)});
}

std::string displayName(const std::string& bundleId, const std::vector<RunningApp>& runningApps,
                        const std::optional<SampleSnapshot>& memory) {
    const auto running = std::ranges::find(runningApps, bundleId, &RunningApp::bundleId);
    if (running != runningApps.end()) return running->name;
    if (memory) {
        const auto sampled = std::ranges::find_if(memory->apps, [&](const SampledApp& app) {
            return app.bundleId && *app.bundleId == bundleId;
        });
        if (sampled != memory->apps.end()) return sampled->name;
    }
    return bundleId;
}

std::vector<MyListRow> myListRows(const BackpackSettings& draft,
                                  const std::function<std::string(const std::string&)>& label) {
    std::vector<MyListRow> rows;
    const std::size_t count = draft.customOrder.size();
    for (std::size_t index = 0; index < count; ++index) {
        const std::string& entry = draft.customOrder[index];
        // Three entries give "1." with only down enabled, "2." with both and "3." with only up; a
        // single entry gets neither. The flags follow the same bounds that move checks for a step
        // of one.
        rows.push_back({entry, std::to_string(index + 1) + ".", label(entry), index > 0, index + 1 < count});
    }
    return rows;
}

BackpackSettings settingsOnDone(const BackpackSettings& copy, const BackpackSettings& current) {
    // Starting from current keeps each field not copied below. A field newly edited by the sheet
    // needs its own line here, or Done drops the user's change.
    BackpackSettings stored = current;
    stored.intensity = copy.intensity;
    stored.basis = copy.basis;
    stored.temperatureThreshold = copy.temperatureThreshold;
    stored.workloadThreshold = copy.workloadThreshold;
    stored.lowerPriority = copy.lowerPriority;
    stored.freezeApps = copy.freezeApps;
    stored.allowLargeAppFreeze = copy.allowLargeAppFreeze;
    stored.restoreSleep = copy.restoreSleep;
    stored.onlyWhenLidClosed = copy.onlyWhenLidClosed;
    stored.respectManualThaw = copy.respectManualThaw;
    stored.freezeOrder = copy.freezeOrder;
    stored.whitelist = copy.whitelist;
    stored.blacklist = copy.blacklist;
    stored.customOrder = copy.customOrder;
    return stored;
}

} // namespace qvn
