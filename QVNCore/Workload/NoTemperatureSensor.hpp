#pragma once
// The temperature reader of a machine whose sensor cannot be read.

#include "QVNCore/Workload/TemperatureReading.hpp"

namespace qvn {

struct NoTemperatureSensor final : TemperatureReading {
    std::optional<double> celsius() const override { return std::nullopt; }
};

} // namespace qvn
