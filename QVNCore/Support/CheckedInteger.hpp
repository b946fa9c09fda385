#pragma once
// The one way the system takes an integer out of a JSON value or a double.
// An integral fraction (300.0) is an integer; a fraction, a value that is not
// finite, or one the target type cannot hold is not, so no conversion can
// overflow. A Boolean is never an integer.

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace qvn {

template <std::integral Int>
std::optional<Int> checkedInteger(double value) {
    if (!std::isfinite(value) || std::trunc(value) != value) return std::nullopt;
    // Both bounds are powers of two (or zero), so they are exact doubles.
    const double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    const double beyond = std::ldexp(1.0, std::numeric_limits<Int>::digits);
    if (value < lowest || value >= beyond) return std::nullopt;
    return static_cast<Int>(value);
}

template <std::integral Int>
std::optional<Int> checkedInteger(const nlohmann::json& value) {
    if (value.is_number_unsigned()) {
        const auto stored = value.get<std::uint64_t>();
        if (!std::in_range<Int>(stored)) return std::nullopt;
        return static_cast<Int>(stored);
    }
    if (value.is_number_integer()) {
        const auto stored = value.get<std::int64_t>();
        if (!std::in_range<Int>(stored)) return std::nullopt;
        return static_cast<Int>(stored);
    }
    if (value.is_number_float()) return checkedInteger<Int>(value.get<double>());
    return std::nullopt;
}

// A JSON number with any fraction dropped toward zero, as a time written
// with a fraction counts by its whole part; nothing for another kind, a
// value that is not finite, or one the type cannot hold.
template <std::integral Int>
std::optional<Int> truncatedInteger(const nlohmann::json& value) {
    if (value.is_number_float()) return checkedInteger<Int>(std::trunc(value.get<double>()));
    return checkedInteger<Int>(value);
}

} // namespace qvn
