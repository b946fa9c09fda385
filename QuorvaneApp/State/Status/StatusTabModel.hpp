#pragma once
// The Status tab from the fields it reads: the mascot with its headline,
// subtitle and chips, why the Mac is awake, the energy score with its four
// readings, the cores and the frozen apps. Everything is worked out afresh
// from the inputs; the view only lays it out. Metric values, core labels,
// percentages and app names are data, shown verbatim; the rest are keys.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/Status/CoreGrid.hpp"
#include "QuorvaneApp/State/Status/WhyAwake.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/MacStatus.hpp"
#include "QVNCore/KeepAwake/PowerReading.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

struct StatusInputs {
    SessionSnapshot session;
    bool agentLeaseActive = false;
    WakeLeaseSummary leaseSummary;
    std::optional<std::string> leaseRejectionReason;
    ThermalLevel thermal = ThermalLevel::nominal;
    std::optional<double> temperatureC;
    std::optional<bool> lidClosed;
    std::optional<PowerSnapshot> power;
    std::vector<std::string> frozenNames;
    std::optional<CoreLoadSample> coreLoad;
    bool displayAsleep = false;
    std::chrono::system_clock::time_point now;
};

struct StatusChip {
    UIText text;
    std::string_view icon;

    bool operator==(const StatusChip&) const = default;
};

struct MetricRow {
    UIText title;
    std::string value;

    bool operator==(const MetricRow&) const = default;
};

struct EnergyView {
    int score = 0;
    UIText label;
    Srgb colour;
    std::vector<MetricRow> metrics;

    bool operator==(const EnergyView&) const = default;
};

struct CoresView {
    // "8 cores · avg 42%"; none without a core.
    std::optional<UIText> summary;
    std::vector<CoreCell> cells;

    bool operator==(const CoresView&) const = default;
};

struct StatusView {
    MascotState mascot = MascotState::sleeping;
    UIText headline;
    UIText subtitle;
    std::vector<StatusChip> chips;
    WhyAwakeView whyAwake;
    EnergyView energy;
    CoresView cores;
    // In list order; "Unfreeze All" shows while there is one.
    std::vector<std::string> frozenNames;

    bool operator==(const StatusView&) const = default;
};

// The tab's fixed texts.
struct StatusTexts {
    UIText title;
    UIText why;
    UIText whyHelp;
    UIText awakeBecause;
    UIText sleepNow;
    UIText sleepNowHelp;
    UIText leaseNote;
    UIText energy;
    UIText energyNote;
    UIText cores;
    UIText waitingForCores;
    UIText frozen;
    UIText unfreezeAll;
    UIText noFrozenApps;
    UIText confirmTitle;
    UIText confirmMessage;
};

const StatusTexts& statusTexts();

MacStatusInput statusInput(const StatusInputs& inputs);

StatusView statusView(const StatusInputs& inputs);

// Teal from 60, amber from 40, orange below.
Srgb scoreColour(int score);

// Every label MacStatus::energyLabel gives, for the translation's check.
std::vector<std::string> energyLabelTexts();

std::string loadText(const std::optional<CoreLoadSample>& sample);
std::string batteryText(const std::optional<PowerSnapshot>& power);
std::string temperatureText(const std::optional<double>& celsius);

} // namespace qvn
