#include "QVNCore/Support/ShownExcerpt.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qvn {

// The cut leaves room for the ellipsis and never splits a character or an
// escape; an escape counts as the characters it shows.
TEST(ShownExcerpt, HoldsAtMostTheGivenCharacters) {
    const struct { std::string text; std::string shown; } cases[] = {
        {"abcde", "abcde"},
        {"abcdef", "abcd\xE2\x80\xA6"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xE2\x80\xA6"},
        {std::string("a\0", 2), "a\\x00"},
        {std::string("a\0b", 3), "a\xE2\x80\xA6"},
        {std::string("ab\0", 3), "ab\xE2\x80\xA6"},
        {"\x7F\x1B", "\\x7F\xE2\x80\xA6"},
        {"a\nb\tc", "a\nb\tc"},
        {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(shownExcerpt(c.text, 5), c.shown) << c.text;
}

} // namespace qvn
