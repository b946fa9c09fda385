// Reference values come from an independent script written from the
// generator's definition, not from this code.

#include "QuorvaneApp/State/Frost/IceRandom.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace qvn {
namespace {

TEST(IceRandom, StepsTheThirteenSevenSeventeenXorshift) {
    IceRandom random(0xC0FFEE);
    EXPECT_EQ(random.next(), 0x00305E1EA4214591u);
    EXPECT_EQ(random.next(), 0xD0FB1E9B3F3E435Au);
    EXPECT_EQ(random.next(), 0xE15234F95C03A95Cu);
}

TEST(IceRandom, UniformRealsMatchTheFirstBloomOfTheTexture) {
    IceRandom random(0xC0FFEE);
    EXPECT_NEAR(random.uniform(26, 110), 26.06199467504749, 1e-9);
    EXPECT_NEAR(random.uniform(0, 640), 522.452339417792, 1e-9);
    EXPECT_NEAR(random.uniform(0, 640), 563.302802050029, 1e-9);
}

// With n = 2^63 + 1 about half the products fall below the threshold. From
// this state the first value is rejected and the second taken; the draw
// after it shows that exactly two values were used.
TEST(IceRandom, BoundedDrawSkipsRejectedProductsAndTakesTheFirstAccepted) {
    IceRandom random(0xAC0D33B32966790Eu);
    EXPECT_EQ(random.below((std::uint64_t{1} << 63) + 1), 0x5CBEEA5B2C1DE788u);
    EXPECT_EQ(random.next(), 0x90F04EBABA867C8Eu);

    IceRandom accepting(0xC0FFEE);
    EXPECT_EQ(accepting.below((std::uint64_t{1} << 63) + 1), 0x00182F0F5210A2C8u);
}

// This seed's next value is 2^64 − 1, whose product with 2^53 + 1 has 2^53
// as its high word: the top of the closed range.
TEST(IceRandom, UniformRealReachesExactlyHiAndNeverPassesIt) {
    constexpr std::uint64_t drawsTwoTo53 = 0x6A2B51650BC99DC4u;
    IceRandom bound(drawsTwoTo53);
    EXPECT_EQ(bound.below((std::uint64_t{1} << 53) + 1), std::uint64_t{1} << 53);
    IceRandom top(drawsTwoTo53);
    EXPECT_EQ(top.uniform(0.1, 0.7), 0.7);

    IceRandom random(12345);
    for (int i = 0; i < 10000; ++i) {
        const double value = random.uniform(-0.55, 0.55);
        ASSERT_GE(value, -0.55);
        ASSERT_LE(value, 0.55);
    }
}

TEST(IceRandom, UniformIntegersCoverTheClosedRangeOnly) {
    IceRandom random(0xC0FFEE);
    std::set<std::int64_t> seen;
    for (int i = 0; i < 300; ++i) seen.insert(random.uniformInt(3, 5));
    EXPECT_EQ(seen, (std::set<std::int64_t>{3, 4, 5}));
    EXPECT_EQ(random.uniformInt(-2, -2), -2);
}

} // namespace
} // namespace qvn
