/*
 * Checks the pill's fixed geometry, its colours at rest and under the pointer, and that its
 * fade-in is granted once. The first two come from plain functions; only the fade needs a model
 * that remembers.
 */
#include "QuorvaneApp/State/Frost/PillModel.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

// The highlight keeps the outline's radius, half the outline's height, not
// half its own.
TEST(PillModel, CapsuleAndHighlightAreInsetWithTheOutlinesRounding) {
    // The outline loses 0.75 on each side, 36 − 1.5 = 34.5, and half of that is 17.25. The
    // highlight is only 31.5 high but keeps 17.25 instead of taking 15.75.
    EXPECT_EQ(pillCapsule(kPillWidth, kPillHeight),
              (PillCapsule{{{0.75, 0.75, 148.5, 34.5}, 17.25}, {{7.75, 2.25, 134.5, 31.5}, 17.25}}));
}

TEST(PillModel, HoverBrightensEveryColour) {
    EXPECT_EQ(pillColours(false), (PillColours{{0.12, 0.23, 0.34, 0.92},
                                               {0.05, 0.11, 0.18, 0.90},
                                               {1, 1, 1, 0.14},
                                               {0.62, 0.86, 1.0, 0.52}}));
    EXPECT_EQ(pillColours(true), (PillColours{{0.16, 0.30, 0.42, 0.96},
                                              {0.07, 0.14, 0.22, 0.94},
                                              {1, 1, 1, 0.26},
                                              {0.62, 0.86, 1.0, 0.92}}));
}

TEST(PillModel, FadesInOnlyAtTheFirstPlacement) {
    PillModel pill;
    EXPECT_TRUE(pill.appear());
    EXPECT_FALSE(pill.appear());
    EXPECT_FALSE(pill.appear());
}

} // namespace
} // namespace qvn
