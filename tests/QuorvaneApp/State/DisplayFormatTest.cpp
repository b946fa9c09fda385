/*
 * Compares duration and memory texts with fixed tables, then reads the memory table again with
 * comma-decimal locales installed. Both memory tests share one table, so the locale run must give
 * exactly the same texts. The locale is process-wide state: the fixture changes it before the test
 * body and resets it afterwards.
 */
#include "QuorvaneApp/State/DisplayFormat.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <locale>
#include <string>
#include <utility>
#include <vector>

namespace qvn {
namespace {

using Cases = std::vector<std::pair<std::int64_t, std::string>>;

TEST(DisplayFormat, DurationsAsMinutesThenHours) {
    // Negative durations clamp to zero. Hours appear from 3600 on, unpadded, and don't roll over
    // into days: 360061 seconds is 100 h, 1 min and 1 s.
    const Cases cases{{0, "00:00"},    {-5, "00:00"},       {59, "00:59"},       {61, "01:01"},
                      {3599, "59:59"}, {3600, "1:00:00"},   {86400, "24:00:00"}, {360000 + 61, "100:01:01"}};
    for (const auto& [seconds, expected] : cases) EXPECT_EQ(formatDuration(seconds), expected) << seconds;
}

// Gigabytes start at exactly 1024. 10239 / 1024 is 9.999, which rounds to 10.0, and a negative
// amount stays in megabytes.
const Cases kMemoryCases{{0, "0 MB"},       {1023, "1023 MB"},   {1024, "1.0 GB"},
                         {1536, "1.5 GB"},  {10239, "10.0 GB"},  {-3, "-3 MB"}};

TEST(DisplayFormat, MemoryInMegabytesThenGigabytes) {
    for (const auto& [megabytes, expected] : kMemoryCases) EXPECT_EQ(formatMemory(megabytes), expected) << megabytes;
}

struct CommaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // Groups of three digits, so a formatter that followed this locale would also turn 1023 into
    // "1.023".
    std::string do_grouping() const override { return "\3"; }
};

// A comma-decimal locale must not turn "1.5 GB" into "1,5 GB": the global
// C++ locale always gets comma decimals, the C locale too where the machine
// has a German or French one.
class DisplayFormatUnderCommaLocale : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_ALL, name) != nullptr) break;
        }
        // The locale owns the facet, hence no delete. A locale built this way has no name, so
        // installing it leaves the C locale chosen above in place.
        previous_ = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    }
    void TearDown() override {
        std::setlocale(LC_ALL, "C");
        std::locale::global(previous_);
    }

    std::locale previous_;
};

TEST_F(DisplayFormatUnderCommaLocale, KeepsTheDecimalPoint) {
    for (const auto& [megabytes, expected] : kMemoryCases) EXPECT_EQ(formatMemory(megabytes), expected) << megabytes;
    EXPECT_EQ(formatDuration(3661), "1:01:01");
}

} // namespace
} // namespace qvn
