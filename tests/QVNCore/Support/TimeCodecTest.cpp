/*
 * Checks the conversions between seconds since 1970 and ISO texts, whole units and seconds since
 * 2001. The strict parser takes the one form the formatter writes, the other also takes fractions
 * and numeric offsets, and both answer nullopt for a text they refuse. The formatter rounds down
 * while the whole units are cut toward zero, so the two differ before 1970.
 */
#include "QVNCore/Support/TimeCodec.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qvn {
namespace {

TEST(TimeCodec, IsoTextsRoundTripThroughSecondsSince1970) {
    // The rows sit at edges: the epoch, the second before it, a leap day in a century year
    // divisible by 400, and the last second of a four-digit year.
    const struct { double seconds; const char* text; } cases[] = {
        {0, "1970-01-01T00:00:00Z"},
        {1797227574, "2026-12-14T05:52:54Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {-1, "1969-12-31T23:59:59Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatIso8601(c.seconds), c.text);
        EXPECT_EQ(parseIso8601(c.text), c.seconds) << c.text;
    }
    // A fraction is dropped toward the earlier second, before 1970 too.
    EXPECT_EQ(formatIso8601(1797227574.999), "2026-12-14T05:52:54Z");
    EXPECT_EQ(formatIso8601(-0.5), "1969-12-31T23:59:59Z");
}

TEST(TimeCodec, StrictIsoParsingRefusesEveryOtherForm) {
    for (const char* text : {"2026-12-14T05:52:54.000Z", "2026-12-14T05:52:54+00:00", "2026-12-14T05:52:54",
                             "2026-12-14t05:52:54Z", "2026-12-14T05:52:54z", "2026-12-14 05:52:54Z",
                             "2026-13-01T00:00:00Z", "2025-02-29T00:00:00Z", "2026-04-31T00:00:00Z",
                             "2026-12-14T24:00:00Z", "2026-12-14T05:60:00Z", "2026-12-14T05:52:60Z",
                             "2026-1-14T05:52:54Z", "+026-12-14T05:52:54Z", " 2026-12-14T05:52:54Z", ""}) {
        EXPECT_EQ(parseIso8601(text), std::nullopt) << text;
    }
}

TEST(TimeCodec, InternetDateTimesTakeFractionsAndOffsets) {
    const double noon = 1767268800; // 2026-01-01T12:00:00Z
    // The offset is subtracted to reach UTC: 20:00 less 8:00 is 12:00, and 06:30 less -5:30 is
    // 12:00 as well.
    const struct { const char* text; std::optional<double> seconds; } cases[] = {
        {"2026-01-01T12:00:00Z", noon},
        {"2026-01-01T12:00:00.250Z", noon + 0.25},
        {"2026-01-01T12:00:00.5+00:00", noon + 0.5},
        {"2026-01-01T20:00:00+08:00", noon},
        {"2026-01-01T06:30:00-05:30", noon},
        {"2026-01-01T12:00:00.123456789Z", noon + 0.123456789},
        {"2026-01-01T12:00:00.Z", std::nullopt},
        {"2026-01-01T12:00:00", std::nullopt},
        {"2026-01-01T12:00:00+0800", std::nullopt},
        {"2026-01-01T12:00:00+24:00", std::nullopt},
        {"2026-01-01T12:00:00Z ", std::nullopt},
        {"2026-02-30T12:00:00Z", std::nullopt},
        {"yesterday", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto parsed = parseInternetDateTime(c.text);
        // ASSERT leaves the test on a mismatch, so *c.seconds below is not read from an empty
        // optional.
        ASSERT_EQ(parsed.has_value(), c.seconds.has_value()) << c.text;
        if (parsed) {
            EXPECT_NEAR(*parsed, *c.seconds, 1e-6) << c.text;
        }
    }
}

TEST(TimeCodec, WholeUnitsTruncateTowardZeroAndSaturate) {
    EXPECT_EQ(wholeSecondsSince1970(1700000000.9), 1700000000);
    EXPECT_EQ(wholeSecondsSince1970(-1.9), -1);
    EXPECT_EQ(millisecondsSince1970(1700000000.1239), 1700000000123);
    // -0.0019 seconds are -1.9 milliseconds, cut to -1; rounding down would give -2.
    EXPECT_EQ(millisecondsSince1970(-0.0019), -1);
    // Casting a double beyond the integer's range is undefined in C++, so such values have to be
    // clamped before the cast.
    EXPECT_EQ(wholeSecondsSince1970(1e300), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(millisecondsSince1970(-1e300), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(wholeSecondsSince1970(std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(TimeCodec, ReferenceDateIsTheStartOf2001) {
    EXPECT_EQ(parseIso8601("2001-01-01T00:00:00Z"), kSecondsFrom1970To2001);
    EXPECT_EQ(secondsSince2001(kSecondsFrom1970To2001 + 12.5), 12.5);
    EXPECT_EQ(secondsSince1970FromSecondsSince2001(-12.5), kSecondsFrom1970To2001 - 12.5);
    const auto now = std::chrono::system_clock::now();
    EXPECT_NEAR(secondsSince1970(now), currentSecondsSince1970(), 5.0);
}

} // namespace
} // namespace qvn
