/*
 * Checks lower-casing beyond ASCII and a containment test that ignores case.
 */
#include "QVNCore/Support/UnicodeText.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(UnicodeText, LowerCasesBeyondAscii) {
    EXPECT_EQ(lowercased("CoDeX"), "codex");
    EXPECT_EQ(lowercased("\xC3\x84RGER"), "\xC3\xA4rger");
}

TEST(UnicodeText, ContainmentFoldsCaseInFull) {
    struct Case {
        const char* text;
        const char* query;
        bool contained;
    };
    // Full folding turns "ß" into "ss", so "Straße" becomes "strasse" and contains "STRASSE".
    // Folding one character to one would miss it. An empty query counts as contained.
    const Case cases[] = {
        {"Notes", "NOTE", true},
        {"org.example.tool", "ORG.EXAMPLE", true},
        {"Stra\xC3\x9F" "e", "STRASSE", true},
        {"App 9", " ", true},
        {"App9", " ", false},
        {"Notes", "", true},
        {"", "a", false},
        {"Notes", "Nose", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(containsIgnoringCase(c.text, c.query), c.contained) << c.text << " / " << c.query;
    }
}

} // namespace
} // namespace qvn
