/*
 * Checks the helpers that decode UTF-8, find a character, trim and split. In the cases here,
 * strict decoding succeeds just where lossy decoding leaves the input unchanged, and trimming and
 * splitting keep invalid bytes as they are.
 */
#include "QVNCore/Support/Text.hpp"

#include <gtest/gtest.h>

namespace qvn {

TEST(Text, LossyDecodingReplacesEachMaximalInvalidSubpart) {
    // "\xE2\x82" begins a valid sequence and becomes one U+FFFD. "\xED\xA0\x80" becomes three,
    // because A0 may not follow ED, which leaves each byte invalid by itself.
    const struct { std::string input, expected; } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
        {"\xE2\x82", "\xEF\xBF\xBD"},                       // truncated 3-byte sequence
        {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"}, // surrogate
        {"\xF0\x9F\x98\x80!", "\xF0\x9F\x98\x80!"},
        {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},           // overlong
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeUtf8Lossy(c.input), c.expected) << c.input;
        EXPECT_EQ(decodeUtf8Strict(c.input).has_value(), c.input == c.expected) << c.input;
    }
}

TEST(Text, FindsACharacterOnlyWhereItStandsAlone) {
    // Positions are byte offsets. In "A=\xCC\x81=1" the "=" at 1 carries the accent, so the answer
    // is 4, past the two bytes of the accent.
    const struct { const char* text; std::size_t at; } cases[] = {
        {"A=1", 1}, {"A==1", 1}, {"=", 0}, {"AB", std::string_view::npos}, {"", std::string_view::npos},
        {"A=\xCC\x81=1", 4},                       // "=" with a combining acute is another character
        {"A=\xCC\x81", std::string_view::npos},
        {"\xC3\xA9=\xC3\xA9", 2},                   // precomposed letters on both sides
    };
    for (const auto& c : cases) EXPECT_EQ(findCharacter(c.text, '='), c.at) << c.text;
}

TEST(Text, TrimsUnicodeWhitespaceAndNewlinesOnly) {
    EXPECT_EQ(trimWhitespaceAndNewlines("  word \n"), "word");
    EXPECT_EQ(trimWhitespaceAndNewlines("\xE3\x80\x80x y\xC2\xA0\t\r\n"), "x y");
    EXPECT_EQ(trimWhitespaceAndNewlines(" \n\t "), "");
    EXPECT_EQ(trimWhitespaceAndNewlines("\xFF "), "\xFF");
}

TEST(Text, SplitsAtRunsOfUnicodeWhitespace) {
    using Pieces = std::vector<std::string>;
    EXPECT_EQ(splitAtWhitespace("4096\t/home/x/.npm\n"), (Pieces{"4096", "/home/x/.npm"}));
    EXPECT_EQ(splitAtWhitespace(" a\xC2\xA0\xE3\x80\x80" "b  c "), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(splitAtWhitespace(" \n "), Pieces{});
    EXPECT_EQ(splitAtWhitespace("x\xFF y"), (Pieces{"x\xFF", "y"}));
}

} // namespace qvn
