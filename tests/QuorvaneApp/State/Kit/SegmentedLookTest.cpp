/*
 * Checks that selectedIndex turns a value into the position of an equal option, or into nullopt.
 */
#include "QuorvaneApp/State/Kit/SegmentedLook.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qvn {
namespace {

TEST(SegmentedLook, TheValueSelectsTheFirstEqualOptionAndAValueThatIsNoneHighlightsNothing) {
    // Medium stands at 1 and 3, so expecting 1 proves that the first duplicate wins.
    const std::vector<std::string> options{"Low", "Medium", "High", "Medium"};
    struct Row {
        std::string value;
        std::optional<std::size_t> index;
    };
    for (const Row& row : {Row{"Low", 0}, Row{"High", 2}, Row{"Medium", 1}, Row{"medium", std::nullopt},
                           Row{"", std::nullopt}}) {
        EXPECT_EQ(selectedIndex(options, row.value), row.index) << row.value;
    }
    EXPECT_EQ(selectedIndex(std::vector<int>{}, 3), std::nullopt);
}

} // namespace
} // namespace qvn
