/*
 * Checks the order of names in a list meant for people: runs of digits compare by their value,
 * letters by the rules of a language, and case or accents where the rest is the same.
 * naturalCompareIn takes the locale as an argument, naturalCompare does without one, and
 * naturalLess serves as the predicate for std::sort.
 */
#include "QVNCore/Support/NaturalCompare.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qvn {
namespace {

TEST(NaturalCompare, OrdersLikeAFileBrowser) {
    const struct { const char* before; const char* after; } cases[] = {
        {"file2", "file10"},
        {"file9.txt", "file10.txt"},
        {"apple", "Banana"},
        {"Apple", "banana"},
        {"e", "\xC3\xA9"},           // é after e
        {"\xC3\xA9", "f"},           // and before f
        {"\xC3\x84rger", "Zoom"},    // Ärger sorts with A, not after Z
        {"a", "A"},                  // case only breaks the tie
        {"x", "x1"},
        {"Safari", "Slack"},
        {"2 apps", "10 apps"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(naturalCompare(c.before, c.after), std::strong_ordering::less) << c.before << " < " << c.after;
        EXPECT_EQ(naturalCompare(c.after, c.before), std::strong_ordering::greater) << c.after << " > " << c.before;
    }
    EXPECT_EQ(naturalCompare("Same", "Same"), std::strong_ordering::equal);
    // Both names hold the number 2, yet they are different names, so the leading zero still has to
    // break the tie.
    EXPECT_NE(naturalCompare("file02", "file2"), std::strong_ordering::equal);
}

TEST(NaturalCompare, FollowsTheLanguagesOwnRules) {
    // The pair "ö" and "zebra" stands in both orders, once for the root and once for Swedish, so
    // an ignored locale fails one of the rows.
    const struct { const char* locale; const char* before; const char* after; } cases[] = {
        {"", "\xC3\xB6l", "zebra"},              // root: "ö" sorts with "o"
        {"sv_SE", "zebra", "\xC3\xB6l"},         // Swedish: "ö" after "z"
        {"sv_SE", "\xC3\xA5", "\xC3\xA4"},     // Swedish: "å" before "ä"
        {"", "\xE4\xB8\x8A\xE6\xB5\xB7", "\xE5\x8C\x97\xE4\xBA\xAC"},  // root: by code point, 上海 first
        {"zh", "\xE5\x8C\x97\xE4\xBA\xAC", "\xE4\xB8\x8A\xE6\xB5\xB7"},  // Chinese: pinyin bei < shang
        {"sv_SE", "file2", "file10"},
        {"zh", "file2", "file10"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(naturalCompareIn(c.locale, c.before, c.after) < 0) << c.locale << ": " << c.before;
        EXPECT_TRUE(naturalCompareIn(c.locale, c.after, c.before) > 0) << c.locale << ": " << c.after;
    }
}

TEST(NaturalCompare, SortsAListOfAppNames) {
    std::vector<std::string> names = {"Xcode", "app10", "App2", "\xC3\xA9tude", "zsh", "app1", "Etude"};
    std::sort(names.begin(), names.end(), naturalLess);
    EXPECT_EQ(names, (std::vector<std::string>{"app1", "App2", "app10", "Etude", "\xC3\xA9tude", "Xcode", "zsh"}));
}

TEST(NaturalCompare, InvalidUtf8StillGivesATotalOrder) {
    // Neither byte can occur in UTF-8. Replacing both with U+FFFD before comparing would make
    // "a\xFF" and "a\xFE" equal, so their difference has to survive.
    EXPECT_EQ(naturalCompare("a\xFF", "a\xFF"), std::strong_ordering::equal);
    EXPECT_NE(naturalCompare("a\xFF", "a\xFE"), std::strong_ordering::equal);
}

} // namespace
} // namespace qvn
