/*
 * Checks the conversion of Unix seconds into a time of day for a given locale and zone, from
 * ordinary stamps to the limits of the 64-bit range.
 */
#include "QuorvaneApp/State/TimeOfDay.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qvn {
namespace {

TEST(TimeOfDay, TheLocalesMediumTimeWithoutDateOrZone) {
    // The character before PM is a narrow no-break space, not an ordinary one.
    EXPECT_EQ(timeOfDayText(1700000587, "en_US", "UTC"), "10:23:07\u202fPM");
    EXPECT_EQ(timeOfDayText(1700000587, "zh_Hans", "UTC"), "22:23:07");
    EXPECT_EQ(timeOfDayText(1700000587, "zh-Hans", "UTC"), "22:23:07");
    // Berlin is one hour ahead of UTC on this November date.
    EXPECT_EQ(timeOfDayText(1700000587, "de_DE", "Europe/Berlin"), "23:23:07");
}

TEST(TimeOfDay, EveryTimestampGivesATime) {
    for (const std::int64_t seconds : {std::numeric_limits<std::int64_t>::min(), std::int64_t{-1}, std::int64_t{0},
                                       std::numeric_limits<std::int64_t>::max()}) {
        EXPECT_FALSE(timeOfDayText(seconds, "en_US", "UTC").empty()) << seconds;
    }
    // One second before the epoch belongs to the previous day, so the time must wrap backwards.
    EXPECT_EQ(timeOfDayText(-1, "zh_Hans", "UTC"), "23:59:59");
}

} // namespace
} // namespace qvn
