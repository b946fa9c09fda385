/*
 * Turns the current status and settings into the card's line, and a control's click into a new
 * settings record. The status line is chosen by the first check that matches, so the order of the
 * checks is the priority of the messages. The edits take the settings by value and return the
 * changed copy, leaving the caller's record as it was.
 */
#include "QuorvaneApp/State/Timer/BackpackCardModel.hpp"

#include <cctype>
#include <string>

namespace qvn {
namespace {

std::string capitalised(std::string text) {
    // The cast matters: std::toupper is undefined for negative char values other than EOF.
    if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
    return text;
}

std::string monitoringText(const BackpackStatus& status, const BackpackSettings& settings) {
    const std::string lid = status.lidClosed == true ? " · lid closed" : "";
    // When temperature is the chosen basis but there is no reading, the line names thermal
    // pressure and its level in place of the status's reason.
    if (!status.temperatureC && settings.basis == BackpackBasis::temperature) {
        return "Monitoring thermal pressure" + lid + " · " + capitalised(std::string(toString(status.thermal)));
    }
    return "Monitoring" + lid + " · " + status.reason;
}

} // namespace

BackpackStatusLine backpackStatusLine(const BackpackStatus& status, const BackpackSettings& settings) {
    // Comes first, so that nothing is said about the lid or the reason before a sample exists.
    if (!status.hasSample) return {uiKey("Starting…"), status.active};
    // Wins over the active text below, yet passes the active flag on, so the colour still follows
    // the status.
    if (status.lidClosed == false && settings.onlyWhenLidClosed) return {uiKey("Lid open — no action"), status.active};
    if (status.active) {
        std::string text = "Active · " + status.reason;
        if (!status.frozenNames.empty()) text += " · paused " + std::to_string(status.frozenNames.size());
        return {verbatim(std::move(text)), true};
    }
    return {verbatim(monitoringText(status, settings)), false};
}

UIText backpackSessionNote(bool sessionActive) {
    return sessionActive ? uiKey("Active while this session keeps the Mac awake.")
                         : uiKey("Start a session to use it in a bag.");
}

BackpackSettings withBackpackEnabled(BackpackSettings settings, bool enabled) {
    // Changes this one field; custom thresholds survive switching the mode off and on, unlike a
    // change of intensity.
    settings.enabled = enabled;
    return settings;
}

BackpackSettings withBackpackIntensity(BackpackSettings settings, BackpackIntensity intensity) {
    settings.intensity = intensity;
    settings.temperatureThreshold.reset();
    settings.workloadThreshold.reset();
    return settings;
}

AutoPauseStep autoPauseStep(bool wanted) { return wanted ? AutoPauseStep::ask : AutoPauseStep::store; }

BackpackSettings withAutoPause(BackpackSettings settings, bool freezeApps) {
    settings.freezeApps = freezeApps;
    return settings;
}

bool opensBackpackSheet(const EnvironmentLookup& variables) {
    return variables("QVN_SMOKE_SHEET") == "backpack";
}

} // namespace qvn
