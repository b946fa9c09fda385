#pragma once
// The one way the system takes an integer out of a JSON value or a double.
// An integral fraction (300.0) is an integer; a fraction, a value that is not
// finite, or one the target type cannot hold is not, so no conversion can
// overflow. A Boolean is never an integer.

#include <nlohmann/json_fwd.hpp>

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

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

// A JSON number as it is stored (unsigned, signed or a fraction); nothing
// for a value of another kind. Compiled once, so that the templates below
// need only the JSON library's declarations.
using JsonNumber = std::variant<std::uint64_t, std::int64_t, double>;
std::optional<JsonNumber> jsonNumber(const nlohmann::json& value);

template <std::integral Int>
std::optional<Int> checkedInteger(const JsonNumber& number) {
    if (const double* fraction = std::get_if<double>(&number)) return checkedInteger<Int>(*fraction);
    return std::visit(
        [](auto stored) -> std::optional<Int> {
            if constexpr (std::integral<decltype(stored)>) {
                if (std::in_range<Int>(stored)) return static_cast<Int>(stored);
            }
            return std::nullopt;
        },
        number);
}

template <std::integral Int>
std::optional<Int> checkedInteger(const nlohmann::json& value) {
    const auto number = jsonNumber(value);
    if (!number) return std::nullopt;
    return checkedInteger<Int>(*number);
}

// A JSON number with any fraction dropped toward zero, as a time written
// with a fraction counts by its whole part; nothing for another kind, a
// value that is not finite, or one the type cannot hold.
template <std::integral Int>
std::optional<Int> truncatedInteger(const nlohmann::json& value) {
    const auto number = jsonNumber(value);
    if (!number) return std::nullopt;
    if (const double* fraction = std::get_if<double>(&*number)) return checkedInteger<Int>(std::trunc(*fraction));
    return checkedInteger<Int>(*number);
}

} // namespace qvn
