/*
 * Turns one set of inputs into everything the Status tab draws. For the mascot and the energy
 * score, statusInput condenses the inputs into what MacStatus takes; the texts, chips and cores
 * come from the inputs themselves. A missing reading therefore becomes a plain default on the
 * first path, but a dash or nothing at all on the second. Apart from the fixed texts, built once,
 * nothing is kept between calls.
 */
#include "QuorvaneApp/State/Status/StatusTabModel.hpp"

#include "QuorvaneApp/State/DisplayFormat.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"

#include <algorithm>

namespace qvn {
namespace {

constexpr std::string_view kNone = "—";

bool hasCores(const std::optional<CoreLoadSample>& sample) { return sample && sample->coreCount() > 0; }

UIText headline(MascotState state) {
    switch (state) {
    case MascotState::sleeping: return uiKey("Sleeping");
    case MascotState::awake: return uiKey("Awake");
    case MascotState::hot: return uiKey("Running hot");
    case MascotState::tired: return uiKey("Overloaded");
    // Leaves the switch for the return below it, so the function returns on every path without a
    // default that would hide a newly added state from compiler warnings.
    case MascotState::lidClosed: break;
    }
    return uiKey("Lid closed — still awake");
}

// The first match wins: with both a session and an agent lease active, the session is named.
UIText subtitle(const StatusInputs& inputs) {
    if (inputs.session.isActive()) return uiKey("Keeping this Mac awake");
    if (inputs.agentLeaseActive) return uiKey("Kept awake by agents");
    if (inputs.displayAsleep) return uiKey("Sleep is allowed");
    return uiKey("Keep-awake is off");
}

std::vector<StatusChip> chips(const StatusInputs& inputs) {
    std::vector<StatusChip> chips;
    // An unknown lid state does not equal true, so it gives no chip.
    if (inputs.lidClosed == true) chips.push_back({uiKey("Lid closed"), symbolName("laptopcomputer")});
    if (!inputs.frozenNames.empty()) {
        // The count is an argument, not part of the key, so one translation serves every number.
        chips.push_back({uiKey("Frozen %1", {std::to_string(inputs.frozenNames.size())}), symbolName("snowflake")});
    }
    return chips;
}

std::string thermalText(ThermalLevel level) {
    switch (level) {
    case ThermalLevel::nominal: return "Nominal";
    case ThermalLevel::fair: return "Fair";
    case ThermalLevel::serious: return "Serious";
    case ThermalLevel::critical: break;
    }
    return "Critical";
}

EnergyView energy(const StatusInputs& inputs) {
    const int score = MacStatus::energyScore(statusInput(inputs));
    // The label is used as a key and gets translated, which is why energyLabelTexts has to list
    // the labels.
    return {score,
            uiKey(std::string(MacStatus::energyLabel(score))),
            scoreColour(score),
            {{uiKey("Thermal"), thermalText(inputs.thermal)},
             {uiKey("Load"), loadText(inputs.coreLoad)},
             {uiKey("Battery"), batteryText(inputs.power)},
             {uiKey("Temperature"), temperatureText(inputs.temperatureC)}}};
}

CoresView cores(const std::optional<CoreLoadSample>& sample) {
    // The empty view has neither summary nor cells, whether the sample is missing or has no cores.
    if (!hasCores(sample)) return {};
    return {uiKey("%1 cores · avg %2", {std::to_string(sample->coreCount()), loadText(sample)}), coreCells(*sample)};
}

} // namespace

const StatusTexts& statusTexts() {
    static const StatusTexts texts{
        uiKey("Status"),
        uiKey("Why?"),
        uiKey("Why is this Mac staying awake?"),
        uiKey("Awake because"),
        uiKey("Sleep now"),
        uiKey("Stop keeping this Mac awake"),
        uiKey("A lease is held only while a task is running or waiting on local work. Waiting for you or finishing releases it."),
        uiKey("Energy"),
        uiKey("Composite of thermal, CPU load and battery — not a watt meter."),
        uiKey("Cores"),
        uiKey("Waiting for the first core sample…"),
        uiKey("Frozen"),
        uiKey("Unfreeze All"),
        uiKey("No frozen apps"),
        uiKey("Sleep now?"),
        uiKey("This ends keep-awake and lets the Mac sleep. Agent leases are ignored until you start a new session."),
    };
    return texts;
}

MacStatusInput statusInput(const StatusInputs& inputs) {
    MacStatusInput input;
    // A held agent lease counts as a session here, so the mascot and score treat both alike. The
    // subtitle and the reasons for being awake get the two separately.
    input.sessionActive = inputs.session.isActive() || inputs.agentLeaseActive;
    input.lidClosed = inputs.lidClosed;
    input.thermal = inputs.thermal;
    input.temperatureC = inputs.temperatureC;
    // Without a sample the score is worked out with no load, while loadText shows a dash.
    input.load = inputs.coreLoad ? inputs.coreLoad->average() : 0;
    input.batteryPercent = inputs.power ? inputs.power->percent : std::nullopt;
    // Without a power reading the Mac counts as on AC with no known percentage, so the missing
    // reading is not taken for running on battery.
    input.onAC = inputs.power ? inputs.power->onAC : true;
    input.displayAsleep = inputs.displayAsleep;
    return input;
}

StatusView statusView(const StatusInputs& inputs) {
    StatusView view;
    view.mascot = MacStatus::mascotState(statusInput(inputs));
    view.headline = headline(view.mascot);
    view.subtitle = subtitle(inputs);
    view.chips = chips(inputs);
    view.whyAwake = whyAwakeView(
        {inputs.session, inputs.agentLeaseActive, inputs.leaseSummary, inputs.leaseRejectionReason, inputs.now});
    view.energy = energy(inputs);
    view.cores = cores(inputs.coreLoad);
    view.frozenNames = inputs.frozenNames;
    return view;
}

Srgb scoreColour(int score) {
    // The limits belong to the better colour: 60 is teal, 59 amber, 40 still amber, 39 orange.
    if (score >= 60) return palette::teal;
    if (score >= 40) return palette::amber;
    return palette::orange;
}

// Tries the scores one by one and keeps each label the first time it turns up, so the list has no
// duplicates and follows the rising score. It relies on scores 5 to 100 covering the labels in
// use.
std::vector<std::string> energyLabelTexts() {
    std::vector<std::string> labels;
    for (int score = 5; score <= 100; ++score) {
        const std::string label(MacStatus::energyLabel(score));
        if (std::ranges::find(labels, label) == labels.end()) labels.push_back(label);
    }
    return labels;
}

std::string loadText(const std::optional<CoreLoadSample>& sample) {
    // Testing for cores first keeps an empty sample from showing an average of nothing.
    return hasCores(sample) ? percentText(sample->average()) : std::string(kNone);
}

std::string batteryText(const std::optional<PowerSnapshot>& power) {
    // A snapshot may lack a percentage, so both are checked before either is read. 80 percent on
    // mains power gives "80% · AC".
    if (!power || !power->percent) return std::string(kNone);
    return std::to_string(*power->percent) + "% · " + (power->onAC ? "AC" : "Battery");
}

std::string temperatureText(const std::optional<double>& celsius) {
    // One decimal is kept: 61.5 gives "61.5 °C". A reading of 0 is still a reading and is shown,
    // not replaced by the dash.
    return celsius ? formatFixed(*celsius, 1) + " °C" : std::string(kNone);
}

} // namespace qvn
