/*
 * Sorts a JSON value into the number kind it is stored as.
 */
#include "QVNCore/Support/CheckedInteger.hpp"

#include <nlohmann/json.hpp>

namespace qvn {

std::optional<JsonNumber> jsonNumber(const nlohmann::json& value) {
    // Tested first, since is_number_integer() also holds for unsigned values, which int64_t may
    // not fit.
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) return value.get<std::int64_t>();
    if (value.is_number_float()) return value.get<double>();
    return std::nullopt;
}

} // namespace qvn
