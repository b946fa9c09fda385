#pragma once
// The system's thermal pressure, as the operating system reports it.

#include "QVNCore/Support/EnumTexts.hpp"

namespace qvn {

enum class ThermalLevel { nominal, fair, serious, critical };

template <>
struct EnumTexts<ThermalLevel> {
    static constexpr std::array<EnumText<ThermalLevel>, 4> cases{{
        {ThermalLevel::nominal, "nominal"},
        {ThermalLevel::fair, "fair"},
        {ThermalLevel::serious, "serious"},
        {ThermalLevel::critical, "critical"},
    }};
};

// 0 for nominal up to 3 for critical.
constexpr int severity(ThermalLevel level) { return static_cast<int>(level); }

constexpr bool isHot(ThermalLevel level) {
    return level == ThermalLevel::serious || level == ThermalLevel::critical;
}

// The system's thermal-state value: 0 to 3 name the levels in order; any
// other value reads as nominal.
constexpr ThermalLevel thermalLevelFromSystem(long value) {
    if (value < 0 || value > 3) return ThermalLevel::nominal;
    return static_cast<ThermalLevel>(value);
}

} // namespace qvn
