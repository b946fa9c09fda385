/*
 * Compares base64Encoded with fixed expected text for empty input, both padding lengths and bytes
 * outside ASCII.
 */
#include "QVNCore/Support/Base64.hpp"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace qvn {
namespace {

TEST(Base64, EncodesWithTheStandardAlphabetAndPadding) {
    // FB FF BF splits into the six-bit values 62, 63, 62, 63, which gives +/+/.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},
        {"dev ALL=(ALL) NOPASSWD: /usr/bin/pmset\n", "ZGF0NXGXXJ3yFMzSCSLUM2QMG6VYNIbwV8Cpxg4okY3bhP3uMUGS"},
    };
    for (const auto& [bytes, text] : cases) EXPECT_EQ(base64Encoded(bytes), text) << bytes;
}

} // namespace
} // namespace qvn
