#pragma once
// What Backpack Mode is doing, as the application publishes it for its views.

#include "QVNCore/Workload/ThermalLevel.hpp"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

struct BackpackStatus {
    bool enabled = false;
    bool active = false;
    std::string reason;
    ThermalLevel thermal = ThermalLevel::nominal;
    std::optional<double> temperatureC;
    double workloadPercent = 0;
    std::vector<std::string> frozenNames; // frozen by Backpack Mode and still frozen
    std::optional<std::chrono::system_clock::time_point> lastAction;
    std::optional<bool> lidClosed;
    bool hasSample = false;
    bool operator==(const BackpackStatus&) const = default;
};

} // namespace qvn
