/*
 * Checks that parseWholeNumber turns text into a signed 64-bit number, or into nothing when the
 * text is not exactly one such number.
 */
#include "QuorvaneApp/State/Focus/WholeNumber.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

TEST(WholeNumber, ReadsOnlySignedAsciiDigitsThatFit64Bits) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> expected;
    };
    // Blanks around the number are accepted, but not inside it or alone. The smallest value is one
    // further from zero than the largest, so its digits cannot be read as a positive number and
    // negated afterwards.
    const std::vector<Case> cases{
        {" 42\n", 42},
        {"+42", 42},
        {"-17", -17},
        {"-0", 0},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"-9223372036854775808", std::numeric_limits<std::int64_t>::min()},
        {"9223372036854775808", std::nullopt},
        {"-9223372036854775809", std::nullopt},
        {"12a", std::nullopt},
        {"3.0", std::nullopt},
        {"1 2", std::nullopt},
        {"", std::nullopt},
        {" \t\n", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-5", std::nullopt},
        {"--5", std::nullopt},
        {"\xEF\xBC\x94\xEF\xBC\x92", std::nullopt}, // full-width 42
        {"\xD9\xA4\xD9\xA2", std::nullopt},         // Arabic-Indic 42
    };
    for (const Case& c : cases) EXPECT_EQ(parseWholeNumber(c.text), c.expected) << '"' << c.text << '"';
}

} // namespace
} // namespace qvn
