// The cores card's labels, bars, colours and columns.

#include "QuorvaneApp/State/Status/CoreGrid.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace qvn {
namespace {

// The two lists may differ in length, which the label test uses to describe cores without a level
// and levels without a core.
CoreLoadSample sample(std::vector<double> fractions, std::vector<int> levels) {
    return {std::move(fractions), std::move(levels), {}};
}

TEST(CoreGridTest, LabelsCountEachLetterOnItsOwn) {
    using Labels = std::vector<std::string>;
    EXPECT_EQ(coreLabels(sample({0, 0, 0, 0}, {0, 0, 1, 1})), (Labels{"P1", "P2", "E1", "E2"}));
    // Six cores but only four levels: the last two have no level and are counted under C from 1,
    // not as P5 and P6.
    EXPECT_EQ(coreLabels(sample(std::vector<double>(6, 0), {0, 0, 0, 0})), (Labels{"P1", "P2", "P3", "P4", "C1", "C2"}));
    // Level 2 has no letter of its own and falls back to C as well.
    EXPECT_EQ(coreLabels(sample({0, 0, 0}, {0, 2, 1})), (Labels{"P1", "C1", "E1"}));
    // The number of labels follows the fractions, so levels alone give none.
    EXPECT_EQ(coreLabels(sample({}, {0, 1})), Labels{});
}

TEST(CoreGridTest, BarsAndColoursFromTheClampedFraction) {
    struct Case {
        double fraction;
        double bar;
        Srgb colour;
        const char* percent;
    };
    // The bar is 48 times the clamped fraction but never below 3, so 0.5 gives 24 and 0 still
    // gives 3. NaN counts as 0.
    const Case cases[] = {
        {0.0, 3, palette::teal, "0%"},
        {0.5, 24, palette::amber, "50%"},
        {1.0, 48, palette::orange, "100%"},
        {1.4, 48, palette::orange, "100%"},
        {-0.1, 3, palette::teal, "0%"},
        {std::nan(""), 3, palette::teal, "0%"},
    };
    for (const Case& each : cases) {
        const std::vector<CoreCell> cells = coreCells(sample({each.fraction}, {0}));
        ASSERT_EQ(cells.size(), 1u);
        EXPECT_DOUBLE_EQ(cells[0].barHeight, each.bar) << each.fraction;
        EXPECT_EQ(cells[0].colour, each.colour) << each.fraction;
        EXPECT_EQ(cells[0].percent, each.percent) << each.fraction;
    }
}

TEST(CoreGridTest, ColoursBlendBetweenTheStops) {
    // 0.25 lies halfway between teal at 0 and amber at 0.5, hence the weight of 0.5.
    EXPECT_EQ(loadColor(0.25), blend(palette::teal, palette::amber, 0.5));
    EXPECT_EQ(blend(palette::teal, palette::amber, 0.5), (Srgb{149, 165, 106}));
    EXPECT_EQ(blend(palette::teal, palette::amber, 2), palette::amber);
    EXPECT_EQ(blend(palette::teal, palette::amber, -1), palette::teal);
}

TEST(CoreGridTest, ColumnsOfAtLeast54PointsWith10Between) {
    // n columns need 54n + 10(n - 1) points: two need 118, so 117 still gives one, and 600 gives
    // nine because ten need 630. Widths too small for one column still give 1.
    const std::pair<int, int> cases[] = {{0, 1}, {53, 1}, {117, 1}, {118, 2}, {182, 3}, {600, 9}, {640, 10}};
    for (const auto& [width, columns] : cases) EXPECT_EQ(coreGridColumns(width), columns) << width;
}

} // namespace
} // namespace qvn
