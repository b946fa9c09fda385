// What docks and panels leave free of a screen, as a window manager that
// publishes a work area would reckon it: bands measured from the root's
// edges, counted on a screen only where their stretch of the edge meets it.

#include "QuorvaneApp/Desktop/ReservedBand.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

// Left, right, top, bottom, then the stretch of each edge.
std::vector<std::uint32_t> partial(std::uint32_t left, std::uint32_t right, std::uint32_t top, std::uint32_t bottom,
                                   std::uint32_t topStartX = 0, std::uint32_t topEndX = 2559) {
    return {left, right, top, bottom, 0, 1023, 0, 1023, topStartX, topEndX, 0, 2559};
}

TEST(ReservedBandTest, TheScreenLessTheBandsThatMeetIt) {
    // Two screens side by side on a 2560 × 1024 root.
    const QSize root(2560, 1024);
    const QRect left(0, 0, 1280, 1024);
    const QRect right(1280, 0, 1280, 1024);
    struct Case {
        std::string name;
        QRect screen;
        std::vector<std::vector<std::uint32_t>> values;
        QRect free;
    };
    const std::vector<Case> cases{
        {"no band", left, {}, left},
        {"a top bar over both screens", right, {partial(0, 0, 30, 0)}, QRect(1280, 30, 1280, 994)},
        {"a top bar over the left screen only, seen from the right one", right, {partial(0, 0, 30, 0, 0, 1279)},
         right},
        {"the same bar seen from the left screen", left, {partial(0, 0, 30, 0, 0, 1279)}, QRect(0, 30, 1280, 994)},
        {"the older form reserves the whole edge", left, {{0, 0, 24, 0}}, QRect(0, 24, 1280, 1000)},
        {"the highest of two top bands", left, {partial(0, 0, 30, 0), {0, 0, 19, 0}}, QRect(0, 30, 1280, 994)},
        {"right and bottom bands from the root's far edges", right, {partial(0, 50, 0, 40)},
         QRect(1280, 0, 1230, 984)},
        {"a left band on the left screen", left, {partial(60, 0, 0, 0)}, QRect(60, 0, 1220, 1024)},
        {"a band over all of the screen leaves its last row", left, {partial(0, 0, 2000, 0)},
         QRect(0, 1023, 1280, 1)},
    };
    for (const Case& c : cases) {
        std::vector<ReservedBand> bands;
        for (const auto& values : c.values) bands.push_back(ReservedBand::fromValues(values, root).value());
        EXPECT_EQ(freeArea(c.screen, root, bands), c.free) << c.name;
    }
}

TEST(ReservedBandTest, OnlyTheTwoFormsOfThePropertyAreBands) {
    const QSize root(1280, 1024);
    EXPECT_FALSE(ReservedBand::fromValues({}, root));
    EXPECT_FALSE(ReservedBand::fromValues({0, 0, 30}, root));
    EXPECT_FALSE(ReservedBand::fromValues({0, 0, 30, 0, 0}, root));
    EXPECT_EQ(ReservedBand::fromValues({0, 0, 30, 0}, root)->topEndX, 1279U);
}

} // namespace
} // namespace qvn
