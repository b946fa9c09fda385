#include "QVNCore/Support/Text.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qvn {

TEST(Text, LossyDecodingReplacesEachMaximalInvalidSubpart) {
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

// The cut leaves room for the ellipsis and never splits a character or an
// escape; an escape counts as the characters it shows.
TEST(Text, ShowsAnExcerptOfAtMostTheGivenCharacters) {
    const struct { std::string text; std::string shown; } cases[] = {
        {"abcde", "abcde"},
        {"abcdef", "abcd\xE2\x80\xA6"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
        {std::string("a\0", 2), "a\\x00"},
        {std::string("a\0b", 3), "a\xE2\x80\xA6"},
        {std::string("ab\0", 3), "ab\xE2\x80\xA6"},
        {"\x7F\x1B", "\\x7F\xE2\x80\xA6"},
        {"a\nb\tc", "a\nb\tc"},
        {"a\xFFb", "a\xEF\xBF\xBDb"},
    };
    for (const auto& c : cases) EXPECT_EQ(shownExcerpt(c.text, 5), c.shown) << c.text;
}

} // namespace qvn
