#pragma once
// The mascot's mood and the energy score the Status tab shows, from a few
// readings of the Mac.

#include "QVNCore/Support/EnumTexts.hpp"
#include "QVNCore/Workload/ThermalLevel.hpp"

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvn {

enum class MascotState { sleeping, awake, hot, tired, lidClosed };

template <>
struct EnumTexts<MascotState> {
    static constexpr std::array<EnumText<MascotState>, 5> cases{{
        {MascotState::sleeping, "sleeping"},
        {MascotState::awake, "awake"},
        {MascotState::hot, "hot"},
        {MascotState::tired, "tired"},
        {MascotState::lidClosed, "lidClosed"},
    }};
};

struct MacStatusInput {
    bool sessionActive = false;
    std::optional<bool> lidClosed;
    ThermalLevel thermal = ThermalLevel::nominal;
    std::optional<double> temperatureC;
    double load = 0; // fraction of full capacity; clamped to 0...1
    std::optional<std::int64_t> batteryPercent;
    bool onAC = false;
    bool displayAsleep = false;
    bool operator==(const MacStatusInput&) const = default;
};

namespace MacStatus {

inline constexpr double hotTemperatureC = 78.0;
inline constexpr double hotLoad = 0.85;
inline constexpr double tiredLoad = 0.6;
inline constexpr int lowEnergyScore = 40;

MascotState mascotState(const MacStatusInput& input);

// From 5 to 100.
int energyScore(const MacStatusInput& input);

std::string_view energyLabel(int score);

} // namespace MacStatus

namespace Onboarding {

inline constexpr std::string_view currentTourVersion = "3.0";

bool shouldShowTour(bool setupCompleted, std::string_view seenVersion);

} // namespace Onboarding
} // namespace qvn
