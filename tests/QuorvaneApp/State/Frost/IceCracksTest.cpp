// Reference values come from an independent script written from the
// definitions of the seed rule and the generator.

#include "QuorvaneApp/State/Frost/IceCracks.hpp"
#include "QuorvaneApp/State/Frost/IceShards.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qvn {
namespace {

// Compares the output of iceCracks and iceShards with stored coordinates. The cracks are
// pseudo-random but repeatable: the view's whole-point size makes the seed, so the same size gives
// the same cracks, and a seed of zero is replaced by a fixed one. The shards involve no chance and
// are six triangles scaled to the view. Both functions return an empty list for a view without
// area. expectCrack does the point-by-point comparison for the crack tests.
constexpr double kCrackTolerance = 1e-9;

// The ASSERT on the count leaves this helper before the loop could index past the shorter list,
// but it does not end the calling test. The streamed index names the point that differs.
void expectCrack(const IceCrack& crack, const std::vector<IcePoint>& points, double alpha, double lineWidth) {
    ASSERT_EQ(crack.points.size(), points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        EXPECT_NEAR(crack.points[i].x, points[i].x, kCrackTolerance) << i;
        EXPECT_NEAR(crack.points[i].y, points[i].y, kCrackTolerance) << i;
    }
    EXPECT_NEAR(crack.alpha, alpha, kCrackTolerance);
    EXPECT_NEAR(crack.lineWidth, lineWidth, kCrackTolerance);
}

TEST(IceCracks, ViewWithoutAreaHasNone) {
    // One side of zero or less is enough to give an empty list, even when the other side is
    // positive.
    EXPECT_TRUE(iceCracks(0, 0).empty());
    EXPECT_TRUE(iceCracks(400, 0).empty());
    EXPECT_TRUE(iceCracks(-5, 300).empty());
}

// Seeded with 31 × 400 + 300 = 12700.
TEST(IceCracks, SameSizeGivesTheSameSevenCracks) {
    const std::vector<IceCrack> cracks = iceCracks(400, 300);
    ASSERT_EQ(cracks.size(), 7u);
    EXPECT_EQ(iceCracks(400, 300), cracks);
    // One point more in width gives 31 × 401 + 300 = 12731, so a different seed.
    EXPECT_NE(iceCracks(401, 300), cracks);
    // Fractions of a point leave the seed alone; only the spread of the
    // points follows the exact size.
    const std::vector<IceCrack> fractional = iceCracks(400.9, 300.4);
    ASSERT_EQ(fractional.size(), cracks.size());
    for (std::size_t i = 0; i < cracks.size(); ++i) {
        // 400.9 and 300.4 are cut to 400 and 300, which gives 12700 again. Counts, alphas and
        // widths depend on the draws alone and must be equal to the last bit.
        EXPECT_EQ(fractional[i].points.size(), cracks[i].points.size()) << i;
        EXPECT_EQ(fractional[i].alpha, cracks[i].alpha) << i;
        EXPECT_EQ(fractional[i].lineWidth, cracks[i].lineWidth) << i;
    }
    expectCrack(cracks.front(),
                {{0.0002979925764812208, 239.53790461248735},
                 {-9.95378167881724, 180.49098396104208},
                 {-56.38159357958041, 198.179891630551},
                 {-79.93948151418026, 197.57770145650485}},
                0.07880740859190036, 1.2293787231953721);
    // The last crack comes after the draws of the six before it, so an extra or missing draw in
    // between shows up here. Points may lie outside the view, as the negative y values do.
    expectCrack(cracks.back(),
                {{233.11196566105733, 19.05924638600166},
                 {188.68582948246845, -38.444065960251166},
                 {194.86713710134302, -4.40843953033432},
                 {197.21034786825487, -19.658236535905395},
                 {261.41082854176585, 33.27003707726164},
                 {198.5530730824762, 77.27881637509321}},
                0.09338222284324807, 0.9156288220797664);
}

// 31 × 0 + 0 = 0, on which the generator would stay 0: the fallback seed
// 0x9E3779B97F4A7C15 is used instead.
TEST(IceCracks, ViewUnderAPointEachWayUsesTheFallbackSeed) {
    const std::vector<IceCrack> cracks = iceCracks(0.5, 0.5);
    ASSERT_EQ(cracks.size(), 7u);
    expectCrack(cracks.front(),
                {{0.4298970603904083, 0.19715066917816837},
                 {-43.11711892372522, -45.23814426619255},
                 {-30.504565516538314, -30.568906077532574},
                 {18.53147986869316, 20.6542833426993},
                 {27.039366728296407, -44.448500107896265}},
                0.08458681716284194, 0.8344350206839926);
}

TEST(IceShards, SixTrianglesScaledToTheView) {
    EXPECT_TRUE(iceShards(0, 300).empty());
    // At 200 × 100 the first triangle's 22 is 0.11 of the width and its 86 is 0.86 of the height.
    const std::vector<IceShard> shards = iceShards(200, 100);
    const std::vector<IceShard> expected{
        {{{{0, 100}, {22, 100}, {0, 86}}}, 0.10},   {{{{200, 100}, {178, 100}, {200, 87}}}, 0.06},
        {{{{0, 0}, {20, 0}, {0, 12}}}, 0.10},       {{{{200, 0}, {180, 0}, {200, 11}}}, 0.06},
        {{{{62, 100}, {74, 100}, {66, 91}}}, 0.10}, {{{{132, 0}, {144, 0}, {138, 7}}}, 0.06},
    };
    ASSERT_EQ(shards.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(shards[i].fillAlpha, expected[i].fillAlpha) << i;
        for (std::size_t corner = 0; corner < 3; ++corner) {
            EXPECT_NEAR(shards[i].corners[corner].x, expected[i].corners[corner].x, kCrackTolerance) << i;
            EXPECT_NEAR(shards[i].corners[corner].y, expected[i].corners[corner].y, kCrackTolerance) << i;
        }
    }
}

} // namespace
} // namespace qvn
