// Reference values come from an independent script that draws the texture's
// passes from the generator's definition. A draw taken out of order, or one
// too many or too few, moves every value after it.

#include "QuorvaneApp/State/Frost/IceTexturePrimitives.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <variant>
#include <vector>

namespace qvn {
namespace {

// Checks the ordered list of drawing steps from iceTexturePrimitives against reference values,
// addressing steps by absolute index. Blooms take 0 to 33, speckles 34 to 933, crystals 934 to
// 979, crack strokes 980 to 1003 and stars 1004 to 1023, so changing the count of one pass shifts
// the indexes used for the later ones. The fixture builds the list, and its typed accessor picks
// out a step as a bloom, a disc or a stroke. Checking the last item of a pass also covers the
// draws that led up to it.
constexpr double kTextureTolerance = 1e-9;

void expectPoint(const IcePoint& point, double x, double y) {
    EXPECT_NEAR(point.x, x, kTextureTolerance);
    EXPECT_NEAR(point.y, y, kTextureTolerance);
}

// GoogleTest constructs a new fixture for each test, so the list is built afresh every time, and
// being const it cannot be altered by a test body.
class IceTexturePrimitivesTest : public ::testing::Test {
protected:
    const std::vector<IceTextureStep> steps = iceTexturePrimitives();

    // A wrong index throws from the vector's at and a wrong step type throws from std::get, so
    // either mistake fails the test instead of reading unrelated data. The reference points into
    // steps and lives as long as the fixture.
    template <typename Step>
    const Step& at(std::size_t index) const {
        return std::get<Step>(steps.at(index));
    }
};

// 34 blooms, 900 speckles, 46 crystals, 12 cracks stroked twice, 20 stars.
TEST_F(IceTexturePrimitivesTest, PassesComeInOrderWithTheirCounts) {
    ASSERT_EQ(steps.size(), 34u + 900u + 46u + 24u + 20u);
    for (std::size_t i = 0; i < steps.size(); ++i) {
        // Crystals, cracks and stars are all strokes and share variant index 2, so this loop
        // cannot tell those three passes apart; the tests with fixed indexes do that.
        const std::size_t expected = i < 34 ? 0 : i < 934 ? 1 : 2;
        ASSERT_EQ(steps[i].index(), expected) << i;
    }
    std::size_t crystalLines = 0;
    // Taking away 46 stems leaves 384 branches, or 192 pairs. That does not divide evenly by 46,
    // so the crystals differ in their number of pairs, and the sum notices when one of them gains
    // or loses a pair.
    for (std::size_t i = 934; i < 980; ++i) crystalLines += at<IceStroke>(i).path.size();
    EXPECT_EQ(crystalLines, 430u);
}

TEST_F(IceTexturePrimitivesTest, BloomsAndSpecklesMatchTheReference) {
    const IceBloom& first = at<IceBloom>(0);
    // IceRandomTest gets the same three numbers from its first draws, from 26 to 110 and then
    // twice from 0 to 640. The radius is therefore drawn before the centre's x and y.
    EXPECT_NEAR(first.radius, 26.06199467504749, kTextureTolerance);
    expectPoint(first.centre, 522.452339417792, 563.302802050029);

    const IceDisc& lastSpeckle = at<IceDisc>(933);
    expectPoint(lastSpeckle.centre, 75.8636315972619, 13.19890724233808);
    EXPECT_NEAR(lastSpeckle.radius, 1.7179798718645278, kTextureTolerance);
    EXPECT_NEAR(lastSpeckle.colour.alpha, 0.0878776222390659, kTextureTolerance);
    // Building the expected colour from the step's own alpha leaves only the colour channels to
    // compare, since the line above has already checked the alpha.
    EXPECT_EQ(lastSpeckle.colour, iceWhite(lastSpeckle.colour.alpha));
}

// The first crystal: stem, then for k = 1 … 3 a branch at −60° and one at
// +60° from the point k/4 along it.
TEST_F(IceTexturePrimitivesTest, CrystalIsAStemWithPairsOfBranches) {
    const IceStroke& crystal = at<IceStroke>(934);
    const double x = 162.6184938731368;
    const double y = 54.34406982204308;
    const double angle = 3.270289918929226;
    const double length = 17.913743368789;
    EXPECT_NEAR(crystal.colour.alpha, 0.1033597753996783, kTextureTolerance);
    EXPECT_NEAR(crystal.lineWidth, 0.5540916281258321, kTextureTolerance);
    ASSERT_EQ(crystal.path.size(), 7u);
    ASSERT_EQ(crystal.path[0].size(), 2u);
    expectPoint(crystal.path[0][0], x, y);
    expectPoint(crystal.path[0][1], x + length * std::cos(angle), y + length * std::sin(angle));
    for (std::size_t line = 1; line < 7; ++line) {
        const double t = static_cast<double>((line + 1) / 2) / 4;
        expectPoint(crystal.path[line][0], x + t * length * std::cos(angle), y + t * length * std::sin(angle));
        const IcePoint& p = crystal.path[line][0];
        const IcePoint& tip = crystal.path[line][1];
        const double side = line % 2 == 1 ? -1 : 1;
        const double branchAngle = std::atan2(tip.y - p.y, tip.x - p.x);
        // atan2 answers within −π to π, while the stem's angle of 3.27 is already past π. For a
        // +60° branch the sum is about 4.317 but atan2 gives about −1.966, a whole turn less;
        // remainder folds that difference back to 0.
        EXPECT_NEAR(std::remainder(branchAngle - angle - side * std::numbers::pi / 3, 2 * std::numbers::pi), 0,
                    1e-9)
            << line;
        const double branch = std::hypot(tip.x - p.x, tip.y - p.y);
        // Branch lengths are drawn, so only their range is checked, and it shrinks towards the
        // tip. At t = 0.25 the factor is 0.9125, which allows about 3.92 to 6.87 for this stem; at
        // t = 0.75 the factor is 0.7375.
        EXPECT_GE(branch, length * 0.24 * (1 - 0.35 * t) - kTextureTolerance) << line;
        EXPECT_LE(branch, length * 0.42 * (1 - 0.35 * t) + kTextureTolerance) << line;
    }
}

TEST_F(IceTexturePrimitivesTest, DarkCracksAreStrokedDarkThenBrightAlongOnePath) {
    // The last of the twelve cracks: 980 + 2 × 11 = 1002 for the dark stroke, with its bright one
    // right after it.
    const IceStroke& dark = at<IceStroke>(1002);
    const IceStroke& bright = at<IceStroke>(1003);
    ASSERT_EQ(dark.path.size(), 1u);
    // Exact equality, because the second stroke reuses the path; drawing new points for it would
    // also shift the stars that follow.
    EXPECT_EQ(dark.path, bright.path);
    const std::vector<IcePoint> expected{{309.34646797455486, 137.01468456739704},
                                         {282.3481541957996, 118.56388906013505},
                                         {347.6681994135393, 60.728990043916376},
                                         {338.0389615040002, 126.26247538414404},
                                         {365.0000425422475, 128.2153911264249}};
    ASSERT_EQ(dark.path[0].size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) expectPoint(dark.path[0][i], expected[i].x, expected[i].y);
    EXPECT_EQ(dark.lineWidth, 1.8);
    EXPECT_NEAR(dark.colour.alpha, 0.09237009147079832, kTextureTolerance);
    EXPECT_EQ(dark.colour, (IceColour{0.10, 0.24, 0.38, dark.colour.alpha}));
    EXPECT_EQ(bright.lineWidth, 0.7);
    EXPECT_NEAR(bright.colour.alpha, 0.06469868428627298, kTextureTolerance);
    EXPECT_EQ(bright.colour, iceWhite(bright.colour.alpha));
}

TEST_F(IceTexturePrimitivesTest, LastStarIsAPlusSignAroundItsCentre) {
    const IceStroke& star = at<IceStroke>(steps.size() - 1);
    const double x = 483.3238935196447;
    const double y = 468.46737530581487;
    const double arm = 2.9091739332328412;
    ASSERT_EQ(star.path.size(), 2u);
    expectPoint(star.path[0].front(), x - arm, y);
    expectPoint(star.path[0].back(), x + arm, y);
    expectPoint(star.path[1].front(), x, y - arm);
    expectPoint(star.path[1].back(), x, y + arm);
    EXPECT_NEAR(star.colour.alpha, 0.14064342248002107, kTextureTolerance);
    EXPECT_EQ(star.lineWidth, 0.7);
}

} // namespace
} // namespace qvn
