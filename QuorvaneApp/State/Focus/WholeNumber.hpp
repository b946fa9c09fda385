#pragma once
// A typed answer read as a whole number: white space and line breaks around
// it are dropped; what remains is an optional "+" or "-" and one or more
// ASCII digits that fit 64 signed bits. Anything else (inner spaces, a
// decimal point, digits of other scripts) is not a whole number.

#include <cstdint>
#include <optional>
#include <string_view>

namespace qvn {

std::optional<std::int64_t> parseWholeNumber(std::string_view text);

} // namespace qvn
