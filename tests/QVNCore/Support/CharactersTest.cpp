/*
 * Checks that characterCount and leadingCharacters treat a joined run of code points as one
 * character.
 */
#include "QVNCore/Support/Characters.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(Characters, CountsAndCutsUserPerceivedCharacters) {
    // Woman, zero width joiner and laptop are eleven bytes but count once. Literals are split
    // before "a" because \x81 would otherwise take it as another hex digit.
    const struct {
        const char* text;
        std::int64_t count;
        const char* firstTwo;
    } cases[] = {
        {"", 0, ""},
        {"abc", 3, "ab"},
        {"e\xCC\x81" "a", 2, "e\xCC\x81" "a"},                       // e + combining acute
        {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB!x", 3, "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB!"},
        {"\xC3\xA9t\xC3\xA9", 3, "\xC3\xA9t"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(characterCount(c.text), c.count) << c.text;
        EXPECT_EQ(leadingCharacters(c.text, 2), c.firstTwo) << c.text;
    }
}

} // namespace
} // namespace qvn
