/*
 * These tests check how raw system readings become the figures in the metrics snapshot, and what
 * is left when a reading fails. The parsing tests call static converters with fixed input, so
 * rounding and rejection are checked without starting anything. The fixture tests build a
 * NativeSystemMetrics and go through the whole read, with a JSON file under the fixture's root
 * steering what memory_pressure answers. A reading that cannot be had comes back as an empty
 * optional, and the others stay filled in.
 */
#include "QVNCore/Workload/SystemMetrics.hpp"

#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>

namespace qvn {
namespace {

TEST(SystemMetricsParsing, FreePercentFromMemoryPressureOutput) {
    struct Case {
        std::string output;
        std::optional<double> expected;
    };
    for (const auto& [output, expected] : {
             // The text holds other numbers before the label, so the value has to be taken from
             // behind it: 62, not 17179869184.
             Case{"The system has 17179869184 (1048576 pages).\nSystem-wide memory free percentage: 62%\n", 62.0},
             Case{"free percentage: 12.5%", 12.5},
             Case{"free percentage:7%", 7.0},
             Case{"free percentage: 40%\nfree percentage: 50%\n", 40.0},
             Case{"System-wide memory free percentage: .%", std::nullopt},
             Case{"System-wide memory free percentage: 1.2.3%", std::nullopt},
             Case{"System-wide memory Free Percentage: 62%", std::nullopt},
             Case{"System-wide memory free percentage: unknown", std::nullopt},
             Case{"", std::nullopt},
         }) {
        EXPECT_EQ(NativeSystemMetrics::parseFreePercent(output), expected) << output;
    }
}

TEST(SystemMetricsParsing, DiskUsageInTenthsOfGiB) {
    // 10^12 bytes with a quarter available.
    EXPECT_EQ(NativeSystemMetrics::diskUsage({1024, 976562500, 300000000, 244140625}),
              (DiskUsage{931.3, 232.8, 75}));
    EXPECT_EQ(NativeSystemMetrics::diskUsage({4096, 262144, 0, 0}), (DiskUsage{1.0, 0.0, 100}));
    // 0.5 % used rounds away from zero.
    EXPECT_EQ(NativeSystemMetrics::diskUsage({4096, 1000, 995, 995})->usedPct, 1);
    // With no blocks there is nothing to divide by, so the whole result is empty.
    EXPECT_EQ(NativeSystemMetrics::diskUsage({4096, 0, 0, 0}), std::nullopt);
}

TEST(SystemMetricsParsing, PageCountsInMiBRoundedAwayFromZero) {
    platform::vm_statistics64 statistics{};
    statistics.wire_count = 100000;  // 1562.5 MiB
    statistics.active_count = 64;    // 1 MiB
    statistics.compressor_page_count = 32; // 0.5 MiB
    statistics.inactive_count = 31;  // 0.484 MiB
    statistics.free_count = 6400;    // 100 MiB
    // The last figure adds the rounded parts, 1563 + 1 + 1 = 1565, although the unrounded pages
    // come to exactly 1564 MiB.
    EXPECT_EQ(NativeSystemMetrics::vmMetrics(statistics, 16384), (VMMetrics{1563, 1, 1, 0, 100, 1565}));

    // The same counts with 4 KiB pages are a quarter as large: 390.625 becomes 391, while 0.25 and
    // less become 0.
    EXPECT_EQ(NativeSystemMetrics::vmMetrics(statistics, 4096), (VMMetrics{391, 0, 0, 0, 25, 391}));
}

class SystemMetricsTest : public testing::PlatformFixture {
protected:
    void setMemoryPressureState(const std::string& json) const { writeRootFile("var/memory_pressure.json", json); }
};

TEST_F(SystemMetricsTest, ReadsThisMachineInSaneRanges) {
    const auto metrics = NativeSystemMetrics().metrics();
    const auto physicalMiB = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))) >>
        20);
    EXPECT_GT(metrics.totalRAMMB, physicalMiB / 2);
    EXPECT_LE(metrics.totalRAMMB, physicalMiB);

    ASSERT_TRUE(metrics.pressureFreePct);
    EXPECT_GE(*metrics.pressureFreePct, 0);
    EXPECT_LE(*metrics.pressureFreePct, 100);

    ASSERT_TRUE(metrics.swap);
    EXPECT_LE(metrics.swap->usedMB, metrics.swap->totalMB);

    ASSERT_TRUE(metrics.disk);
    EXPECT_GT(metrics.disk->totalGB, 0);
    EXPECT_LE(metrics.disk->freeGB, metrics.disk->totalGB);
    EXPECT_GE(metrics.disk->usedPct, 0);
    EXPECT_LE(metrics.disk->usedPct, 100);

    ASSERT_TRUE(metrics.vm);
    EXPECT_GT(metrics.vm->wiredMB, 0);
    EXPECT_GT(metrics.vm->unusedMB, 0);
    EXPECT_EQ(metrics.vm->usedMB, metrics.vm->wiredMB + metrics.vm->activeMB + metrics.vm->compressorMB);
    // Five figures rounded to the nearest MiB can each be half a MiB too high, 2.5 together, hence
    // the slack of 3.
    EXPECT_LE(metrics.vm->usedMB + metrics.vm->inactiveMB + metrics.vm->unusedMB, metrics.totalRAMMB + 3);
}

TEST_F(SystemMetricsTest, FreePercentFollowsMemoryPressure) {
    setMemoryPressureState(R"({"freePercentage": 12.5})");
    EXPECT_EQ(NativeSystemMetrics().pressureFreePercent(), 12.5);

    // A failed run must stay distinct from a reading of 0, which would mean no free memory at all.
    setMemoryPressureState(R"({"failWith": "memory_pressure: unavailable"})");
    EXPECT_EQ(NativeSystemMetrics().pressureFreePercent(), std::nullopt);
}

TEST_F(SystemMetricsTest, AMemoryPressureRunPastItsLimitGivesNothing) {
    constexpr double kLimitSeconds = 0.3;
    setMemoryPressureState(R"({"delaySeconds": 30, "freePercentage": 50})");
    const auto start = std::chrono::steady_clock::now();
    const auto metrics = NativeSystemMetrics(kLimitSeconds).metrics();
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(metrics.pressureFreePct, std::nullopt);
    // The timeout costs only the pressure figure; the page counts are still delivered.
    EXPECT_TRUE(metrics.vm);
    EXPECT_GE(elapsed.count(), kLimitSeconds - 0.01);
    // Far below the 30 s run: only waiting it out reaches this.
    EXPECT_LT(elapsed.count(), 20.0);
}

} // namespace
} // namespace qvn
