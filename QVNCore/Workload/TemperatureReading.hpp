#pragma once
// The source of the CPU temperature.

#include <optional>

namespace qvn {

class TemperatureReading {
public:
    virtual ~TemperatureReading() = default;
    // Degrees Celsius; nothing when no temperature can be read.
    virtual std::optional<double> celsius() const = 0;
};

} // namespace qvn
