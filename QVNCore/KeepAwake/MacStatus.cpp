/*
 * Derives an energy score and a mascot state from one set of readings. Both limit the load to
 * 0...1 first, and mascotState also consults the score, so a change to the penalties can change
 * the mood.
 */
#include "QVNCore/KeepAwake/MacStatus.hpp"

#include <algorithm>
#include <cmath>

namespace qvn {
namespace MacStatus {
namespace {

constexpr int kLoadWeight = 45;
constexpr int kLeastScore = 5;
constexpr int kMostScore = 100;

// Not a number counts as idle.
double clampedLoad(double load) {
    if (std::isnan(load) || load < 0) return 0;
    return std::min(load, 1.0);
}

int thermalBase(ThermalLevel level) {
    switch (level) {
    case ThermalLevel::nominal: return 100;
    case ThermalLevel::fair: return 92;
    case ThermalLevel::serious: return 70;
    case ThermalLevel::critical: return 45;
    }
    return 100;
}

int batteryPenalty(const MacStatusInput& input) {
    if (input.onAC || !input.batteryPercent) return 0;
    // Integer division drops the remainder: 37 percent costs 63 / 4 = 15 points, and an empty
    // battery costs 25.
    return static_cast<int>((100 - std::clamp<std::int64_t>(*input.batteryPercent, 0, 100)) / 4);
}

} // namespace

int energyScore(const MacStatusInput& input) {
    // Fair thermal level, load 0.5 and 37 percent on battery give 92 - 23 - 15 = 54, as
    // std::lround takes 22.5 to 23.
    const int loadPenalty = static_cast<int>(std::lround(clampedLoad(input.load) * kLoadWeight));
    return std::clamp(thermalBase(input.thermal) - loadPenalty - batteryPenalty(input), kLeastScore, kMostScore);
}

// The first match wins, so heat and tiredness hide the sleeping and lid states.
MascotState mascotState(const MacStatusInput& input) {
    const double load = clampedLoad(input.load);
    if (isHot(input.thermal) || (input.temperatureC && *input.temperatureC >= hotTemperatureC) || load >= hotLoad) {
        return MascotState::hot;
    }
    if (load >= tiredLoad || energyScore(input) < lowEnergyScore) return MascotState::tired;
    if (input.displayAsleep && !input.sessionActive) return MascotState::sleeping;
    // An unknown lid state does not equal true and falls through to awake.
    if (input.lidClosed == true && input.sessionActive) return MascotState::lidClosed;
    return MascotState::awake;
}

std::string_view energyLabel(int score) {
    if (score >= 80) return "Ready";
    if (score >= 60) return "Working";
    if (score >= 40) return "Warm";
    if (score >= 20) return "Hot";
    return "Critical";
}

} // namespace MacStatus

namespace Onboarding {

bool shouldShowTour(bool setupCompleted, std::string_view seenVersion) {
    return setupCompleted && seenVersion != currentTourVersion;
}

} // namespace Onboarding
} // namespace qvn
