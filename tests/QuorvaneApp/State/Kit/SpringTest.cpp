/*
 * Samples springs moving from 0 towards 1 and checks their overshoot, settling and velocity.
 */
#include "QuorvaneApp/State/Kit/Spring.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace qvn {
namespace {

// Scans the first three seconds in steps of 1 ms, so a higher point between two samples goes
// unseen.
double peak(const Spring& spring) {
    double highest = 0;
    for (double t = 0; t < 3; t += 0.001) highest = std::max(highest, spring.at(t).position);
    return highest;
}

TEST(Spring, LiquidSpringSettlesByAboutSixTenthsOfASecondWithLittleOvershoot) {
    EXPECT_EQ(liquidSpring, spring(0.34, 0.8));
    EXPECT_LT(peak(liquidSpring), 1.02);
    // Together with the bound above, this demands an overshoot, but one under 2%.
    EXPECT_GT(peak(liquidSpring), 1.0);
    EXPECT_NEAR(liquidSpring.at(0.6).position, 1.0, 0.002);
    EXPECT_LT(liquidSpring.settlingTime(0.002), 0.62);
    EXPECT_EQ(liquidSpring.at(0).position, 0.0);
    EXPECT_EQ(liquidSpring.at(0).velocity, 0.0);
}

TEST(Spring, CriticalAndOverdampedSpringsNeverOvershoot) {
    for (const Spring s : {spring(0.5, 1.0), spring(0.3, 1.5)}) {
        double last = 0;
        for (double t = 0.001; t < 4; t += 0.001) {
            const double position = s.at(t).position;
            ASSERT_LE(position, 1.0) << t;
            ASSERT_GE(position, last) << t;
            // Each sample becomes the floor for the next, so any dip fails.
            last = position;
        }
        EXPECT_NEAR(last, 1.0, 1e-3);
    }
}

TEST(Spring, VelocityIsTheSlopeOfThePosition) {
    for (const Spring s : {liquidSpring, spring(0.5, 1.0), spring(0.3, 1.5)}) {
        for (const double t : {0.02, 0.1, 0.25}) {
            const double slope = (s.at(t + 1e-6).position - s.at(t - 1e-6).position) / 2e-6;
            // The tolerance grows with steepness: a slope of 5 allows 0.005, while slopes below 1
            // allow 0.001.
            EXPECT_NEAR(s.at(t).velocity, slope, 1e-3 * std::max(1.0, std::abs(slope))) << t;
        }
    }
}

} // namespace
} // namespace qvn
