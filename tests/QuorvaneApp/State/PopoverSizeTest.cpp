#include "QuorvaneApp/State/PopoverSize.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace qvn {
namespace {

TEST(PopoverSize, FitsTheViewWithinTheScreenOrTheFixedRange) {
    struct Case {
        double fitting;
        std::optional<double> screen;
        double height;
    };
    const std::vector<Case> cases{
        {900, 700, 620},
        {200, 700, 320},
        {500, 700, 500},
        {900, std::nullopt, 720},
        {200, std::nullopt, 320},
        {450, std::nullopt, 450},
        // A screen lower than the minimum still wins: the popover never
        // reaches below it.
        {500, 300, 220},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(popoverSize(c.fitting, c.screen), (PopoverSize{340, c.height})) << c.fitting;
    }
}

} // namespace
} // namespace qvn
