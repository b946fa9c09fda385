/*
 * Checks how the load of each CPU follows from two readings of running tick counts, and how a
 * sample averages its loads. A load is the growth of busy over the growth of total, held between 0
 * and 1. Where total has not grown, the earlier reading's own busy over total is used. Readings
 * whose lists differ in length give no result.
 */
#include "QVNCore/Workload/CoreLoadSample.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qvn {
namespace {

CoreTickSample oneCpu(std::uint64_t busy, std::uint64_t total) {
    return {{busy}, {total}};
}

TEST(CoreLoadCalculator, FractionOfOneCpu) {
    // "half busy" is (150 - 100) / (500 - 400) = 0.5. Where busy went back, a plain unsigned
    // difference would wrap to a huge number instead of 0. The last row is 2 / 4 and needs the
    // subtraction done on integers, since doubles of that size are 2048 apart.
    const struct {
        const char* name;
        CoreTickSample previous;
        CoreTickSample current;
        double expected;
    } cases[] = {
        {"half busy", oneCpu(100, 400), oneCpu(150, 500), 0.5},
        {"busy went back", oneCpu(100, 400), oneCpu(90, 500), 0.0},
        {"no tick elapsed: average since boot", oneCpu(100, 400), oneCpu(100, 400), 0.25},
        {"total went back: average since boot", oneCpu(100, 400), oneCpu(5, 10), 0.25},
        {"nothing counted yet", oneCpu(0, 0), oneCpu(0, 0), 0.0},
        {"busy grew more than total", oneCpu(0, 100), oneCpu(300, 200), 1.0},
        {"fully busy", oneCpu(0, 100), oneCpu(100, 200), 1.0},
        {"idle", oneCpu(50, 100), oneCpu(50, 200), 0.0},
        {"near the top of the range", oneCpu(0, std::numeric_limits<std::uint64_t>::max() - 4),
         oneCpu(2, std::numeric_limits<std::uint64_t>::max()), 0.5},
    };
    for (const auto& c : cases) {
        const auto fractions = CoreLoadCalculator::fractions(c.previous, c.current);
        ASSERT_TRUE(fractions) << c.name;
        EXPECT_EQ(*fractions, std::vector<double>{c.expected}) << c.name;
    }
}

TEST(CoreLoadCalculator, EachCpuIsComparedWithItsOwnEarlierTicks) {
    const CoreTickSample previous{{100, 0, 10}, {400, 100, 20}};
    // The CPUs give 50 / 100, 100 / 100 and, with no tick elapsed on the third, 10 / 20.
    const CoreTickSample current{{150, 100, 10}, {500, 200, 20}};
    EXPECT_EQ(CoreLoadCalculator::fractions(previous, current), (std::vector<double>{0.5, 1.0, 0.5}));
}

TEST(CoreLoadCalculator, NothingWithoutAComparableEarlierReading) {
    const CoreTickSample two{{1, 2}, {3, 4}};
    EXPECT_EQ(CoreLoadCalculator::fractions(std::nullopt, two), std::nullopt);
    EXPECT_EQ(CoreLoadCalculator::fractions(oneCpu(1, 3), two), std::nullopt);
    EXPECT_EQ(CoreLoadCalculator::fractions(two, CoreTickSample{{1, 2}, {3}}), std::nullopt);
    EXPECT_EQ(CoreLoadCalculator::fractions(CoreTickSample{{1}, {3, 4}}, two), std::nullopt);
    // Two readings of no CPUs do match, hence an empty list and not nullopt.
    EXPECT_EQ(CoreLoadCalculator::fractions(CoreTickSample{}, CoreTickSample{}), std::vector<double>{});
}

TEST(CoreLoadSample, AverageAndCount) {
    // An empty sample has to avoid 0 / 0, which would be NaN.
    EXPECT_EQ(CoreLoadSample{}.average(), 0.0);
    EXPECT_EQ(CoreLoadSample{}.coreCount(), 0u);
    const CoreLoadSample sample{{0.25, 0.5, 1.0, 0.25}, {0, 0, 1, 1}, {}};
    EXPECT_EQ(sample.average(), 0.5);
    EXPECT_EQ(sample.coreCount(), 4u);
}

} // namespace
} // namespace qvn
