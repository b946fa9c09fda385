/*
 * Checks the shape of the trimmed text by hand and leaves only conversion and range to from_chars.
 */
#include "QuorvaneApp/State/Focus/WholeNumber.hpp"

#include "QVNCore/Support/Text.hpp"

#include <charconv>
#include <string>
#include <system_error>

namespace qvn {

std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
    const std::string trimmed = trimWhitespaceAndNewlines(text);
    const bool hasSign = !trimmed.empty() && (trimmed.front() == '+' || trimmed.front() == '-');
    const std::string_view digits = std::string_view(trimmed).substr(hasSign ? 1 : 0);
    // Rejects "", "+" and "+-5". Past this line `trimmed` is not empty, which front() below relies
    // on.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    // from_chars reads a minus but no plus, so a plus is left out.
    const std::string_view number = trimmed.front() == '+' ? digits : std::string_view(trimmed);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // Catches overflow: 9223372036854775808 is refused, while the same digits with a minus just
    // fit.
    if (error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
    return value;
}

} // namespace qvn
