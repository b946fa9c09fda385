#include "QVNCore/Support/UnicodeText.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(UnicodeText, LowerCasesBeyondAscii) {
    EXPECT_EQ(lowercased("CoDeX"), "codex");
    EXPECT_EQ(lowercased("\xC3\x84RGER"), "\xC3\xA4rger");
}

} // namespace
} // namespace qvn
