/*
 * Pins the look and pointer behaviour of the three window buttons: whether they use glass, which
 * layers they get in and outside the key window, which button counts as hovered and which points
 * hit one. The hover functions keep no state; each takes the current hover and returns the next,
 * so the caller has to carry the result forward.
 */
#include "QuorvaneApp/State/Kit/GlassTrafficLightsLook.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

constexpr Srgb kMinimise{0xFE, 0xBC, 0x2E};

TEST(GlassTrafficLightsLook, GlassNeedsMacOS26WithLowMotionAndReduceTransparencyOff) {
    struct Row {
        KitEnvironment environment;  // lowMotion, reduceTransparency, systemGlass, reduceMotion
        bool glass;
    };
    // Reduce transparency alone rules glass out here, although it does not for the panels.
    const Row rows[]{
        {{false, false, true, false}, true},
        {{false, false, true, true}, true},  // Reduce motion changes nothing here
        {{true, false, true, false}, false},
        {{false, true, true, false}, false},
        {{false, false, false, false}, false},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(trafficLightsUseGlass(rows[i].environment), rows[i].glass) << "row " << i;
    }
}

TEST(GlassTrafficLightsLook, EachLookDimsOutsideTheKeyWindow) {
    const KitEnvironment glass{false, false, true, false};
    // System glass stays available in this environment, so the flat look comes from reduce
    // transparency alone.
    const KitEnvironment flat{false, true, true, false};
    const auto solid = [](double opacity) { return Gradient::solid({kMinimise, opacity}); };
    struct Row {
        bool keyWindow;
        KitEnvironment environment;
        TrafficLightLook look;
    };
    // Flat is one fill without a stroke; glass is three fills with one. Outside the key window the
    // tints and the stroke fade, for example 0.95 to 0.38 when flat, while the material under the
    // glass stays as it is.
    const Row rows[]{
        {true, flat, {{solid(0.95)}, std::nullopt}},
        {false, flat, {{solid(0.38)}, std::nullopt}},
        {true, glass, {{Gradient::solid(ultraThinMaterial), solid(0.58), solid(0.36)}, Paint{palette::white, 0.38}}},
        {false, glass, {{Gradient::solid(ultraThinMaterial), solid(0.22), solid(0.18)}, Paint{palette::white, 0.16}}},
    };
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(trafficLightLook(kMinimise, rows[i].keyWindow, rows[i].environment), rows[i].look) << "row " << i;
    }
}

TEST(GlassTrafficLightsLook, TheNewerButtonKeepsTheHoverWhicheverEventOfAMoveComesLast) {
    using K = TrafficLightKind;
    using Hover = std::optional<K>;
    // Close's leave before minimise's enter, and after it.
    EXPECT_EQ(hoverAfterEnter(hoverAfterLeave(K::close, K::close), K::minimize), Hover(K::minimize));
    // Entering replaces close with minimise, so the late leave of close no longer matches the
    // hovered button and must be ignored. Clearing on every leave would lose the hover here.
    EXPECT_EQ(hoverAfterLeave(hoverAfterEnter(K::close, K::minimize), K::close), Hover(K::minimize));
    // Leaving the last one clears it; leaving all three in any order too.
    Hover hovered = hoverAfterEnter(std::nullopt, K::zoom);
    // Zoom is hovered, so the leaves of close and minimise change nothing and only the last one
    // clears it.
    for (const K left : {K::close, K::minimize, K::zoom}) hovered = hoverAfterLeave(hovered, left);
    EXPECT_EQ(hovered, std::nullopt);
}

TEST(GlassTrafficLightsLook, OnlyPointsInsideTheCircleHitItsButton) {
    struct Row {
        double x, y;
        bool hits;
    };
    // Measured from the centre at 6.5, 6.5, points 6 away hit. The point 1.5, 1.5 is about 7.07
    // away and misses, though it lies within the square around the circle.
    const Row rows[]{{6.5, 6.5, true}, {0.5, 6.5, true}, {12.5, 6.5, true}, {6.5, 0.5, true},
                     {0.5, 0.5, false}, {12.5, 12.5, false}, {1.5, 1.5, false}, {11.5, 1.5, false}};
    for (const Row& row : rows) EXPECT_EQ(hitsTrafficLight(row.x, row.y), row.hits) << row.x << ", " << row.y;
}

} // namespace
} // namespace qvn
