/*
 * Pins down the zoom arithmetic and the key table behind it as plain function calls, with no
 * window involved. One test maps key code and modifiers to an optional command; the others pass a
 * size, a factor and two limits to the scaler and compare whole-number results.
 */
#include "QVNCore/Services/DashboardZoom.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace qvn {
namespace {

struct KeyCase {
    std::uint16_t keyCode;
    bool control;
    bool option;
    std::optional<DashboardZoomCommand> expected;
};

TEST(DashboardZoomTest, KeyTable) {
    // Control is required and option cancels the command, so the same code 24 gives grow, or
    // nothing once option is held. Unlisted codes such as 0 and 25 give no command.
    const KeyCase cases[] = {
        {24, true, false, DashboardZoomCommand::grow},   {69, true, false, DashboardZoomCommand::grow},
        {27, true, false, DashboardZoomCommand::shrink}, {78, true, false, DashboardZoomCommand::shrink},
        {24, true, true, std::nullopt},                  {27, true, true, std::nullopt},
        {24, false, false, std::nullopt},                {78, false, false, std::nullopt},
        {0, true, false, std::nullopt},                  {25, true, false, std::nullopt},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(DashboardZoom::command(c.keyCode, c.control, c.option), c.expected)
            << "key " << c.keyCode << " control " << c.control << " option " << c.option;
    }
}

TEST(DashboardZoomTest, GrowThenShrinkGivesTheSizeBack) {
    EXPECT_EQ(DashboardZoom::in, 1.1111111111111112);
    const ViewportSize small{0, 0};
    const ViewportSize large{10000, 10000};
    const ViewportSize grown = DashboardZoom::scaled({800, 600}, DashboardZoom::in, small, large);
    // 800 and 600 times ten ninths are 888.9 and 666.7, rounded to 889 and 667; shrinking lands
    // near enough to 800 and 600 to round back.
    EXPECT_EQ(grown, (ViewportSize{889, 667}));
    EXPECT_EQ(DashboardZoom::scaled(grown, DashboardZoom::out, small, large), (ViewportSize{800, 600}));
}

TEST(DashboardZoomTest, HalvesRoundAwayFromZero) {
    // At nine tenths, 5 becomes 4.5 and 15 becomes 13.5. Rounding halves to even would give 4 for
    // the first.
    EXPECT_EQ(DashboardZoom::scaled({5, 15}, DashboardZoom::out, {0, 0}, {100, 100}), (ViewportSize{5, 14}));
}

TEST(DashboardZoomTest, MinimumThenMaximumWhichWins) {
    // Width 270 is raised to 400, height 810 is cut to 700.
    EXPECT_EQ(DashboardZoom::scaled({300, 900}, DashboardZoom::out, {400, 0}, {1000, 700}),
              (ViewportSize{400, 700}));
    // With the minimum above the maximum, the maximum is applied last and wins from any start.
    for (const ViewportSize start : {ViewportSize{10, 10}, ViewportSize{850, 850}, ViewportSize{5000, 5000}}) {
        EXPECT_EQ(DashboardZoom::scaled(start, DashboardZoom::in, {900, 900}, {800, 800}), (ViewportSize{800, 800}));
    }
}

} // namespace
} // namespace qvn
