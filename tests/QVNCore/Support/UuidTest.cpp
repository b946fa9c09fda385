/*
 * Checks the text form of a UUID and the fixed bits of random ones.
 */
#include "QVNCore/Support/Uuid.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace qvn {
namespace {

TEST(Uuid, TextIsTheStandardUpperCaseFormOfTheBytes) {
    Uuid uuid;
    // Multiples of 17 run from 0x00 over 0x11 to 0xFF, so each byte shows as its own doubled digit
    // and a swap is visible.
    for (std::size_t index = 0; index < uuid.bytes.size(); ++index)
        uuid.bytes[index] = static_cast<std::uint8_t>(index * 17);
    EXPECT_EQ(uuid.text(), "00112233-4455-6677-8899-AABBCCDDEEFF");
}

TEST(Uuid, RandomOnesAreVersionFourAndDiffer) {
    const std::regex form("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int round = 0; round < 32; ++round) {
        const std::string text = Uuid::random().text();
        EXPECT_TRUE(std::regex_match(text, form)) << text;
        seen.insert(text);
    }
    EXPECT_EQ(seen.size(), 32U);
}

} // namespace
} // namespace qvn
