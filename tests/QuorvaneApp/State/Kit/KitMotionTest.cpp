/*
 * Checks motionStilled against three rules for all four combinations of the low motion and Reduce
 * motion settings.
 */
#include "QuorvaneApp/State/Kit/KitMotion.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(KitMotion, EachRuleStillsMotionUnderItsOwnSettings) {
    struct Case {
        bool lowMotion;
        bool reduceMotion;
        bool kitStilled;
        bool lowMotionStilled;
    };
    // The second and third rows tell the rules apart: low motion alone stills both, while Reduce
    // motion alone stills lowOrReduceMotion but not lowMotion.
    for (const Case c : {Case{false, false, false, false}, Case{true, false, true, true},
                         Case{false, true, true, false}, Case{true, true, true, true}}) {
        KitEnvironment environment;
        environment.lowMotion = c.lowMotion;
        environment.reduceMotion = c.reduceMotion;
        const auto label = ::testing::Message() << "low motion " << c.lowMotion << ", Reduce motion " << c.reduceMotion;
        EXPECT_EQ(motionStilled(environment, MotionRule::lowOrReduceMotion), c.kitStilled) << label;
        EXPECT_EQ(motionStilled(environment, MotionRule::lowMotion), c.lowMotionStilled) << label;
        // Holds even in the last row, where both settings are on.
        EXPECT_FALSE(motionStilled(environment, MotionRule::never)) << label;
    }
}

} // namespace
} // namespace qvn
