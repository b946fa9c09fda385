/*
 * Checks per-core load worked out from the difference between two consecutive tick snapshots. The
 * fixture points an environment variable at a stat file in a temporary folder, and the tests
 * rewrite that file between calls to sample(). The reader compares the new counters with those of
 * its last successful read, so the first call yields nothing, and neither does one that fails to
 * read or finds another number of cores. The tests at the end do without the fixture: one covers
 * the mapping of cores to performance levels, the other reads the machine's own counters.
 */
#include "QVNCore/Workload/NativeCoreLoadReader.hpp"

#include "platform/MachProcessorInfo.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// A /proc/stat of our own, so that tests choose the counters.
class NativeCoreLoadReaderTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv(platform::kProcStatFileVariable, stat_.c_str(), 1); }
    void TearDown() override { ::unsetenv(platform::kProcStatFileVariable); }

    // One "cpuN user nice system idle" line per entry of busy and idle ticks.
    void writeTicks(const std::vector<std::pair<int, int>>& busyIdle) const {
        // Opening the stream truncates the file, so a call replaces the counters of the previous
        // one. The stream's destructor flushes the text before the test goes on to sample().
        std::ofstream stream(stat_);
        // The line without a number is the aggregate over all cores and must not turn up as a core
        // of its own in the fractions.
        stream << "cpu  0 0 0 0\n";
        for (std::size_t cpu = 0; cpu < busyIdle.size(); ++cpu) {
            stream << "cpu" << cpu << ' ' << busyIdle[cpu].first << " 0 0 " << busyIdle[cpu].second << '\n';
        }
    }

    testing::TempDir folder_;
    // Declared after folder_ because its initialiser uses folder_, and members are initialised in
    // declaration order.
    fs::path stat_ = folder_ / "stat";
};

TEST_F(NativeCoreLoadReaderTest, FirstReadingPrimesTheNextOne) {
    writeTicks({{100, 300}, {0, 0}});
    NativeCoreLoadReader reader;
    EXPECT_EQ(reader.sample(), std::nullopt);

    // Core 0 gains 50 busy and 50 idle ticks, 50 / 100 = 0.5; core 1 gains 40 and 60, 40 / 100 =
    // 0.4.
    writeTicks({{150, 350}, {40, 60}});
    const auto before = std::chrono::system_clock::now();
    const auto sample = reader.sample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->fractions, (std::vector<double>{0.5, 0.4}));
    EXPECT_EQ(sample->perfLevels, (std::vector<int>{-1, -1}));
    EXPECT_GE(sample->timestamp, before);

    // The second reading is now the base: core 1 gains 0 busy and 100 idle ticks, so 0.0. Against
    // the first reading it would be 40 / 200 = 0.2.
    writeTicks({{200, 400}, {40, 160}});
    EXPECT_EQ(reader.sample()->fractions, (std::vector<double>{0.5, 0.0}));
}

TEST_F(NativeCoreLoadReaderTest, FailedReadKeepsTheEarlierTicks) {
    writeTicks({{100, 300}});
    NativeCoreLoadReader reader;
    reader.sample();
    fs::remove(stat_);
    EXPECT_EQ(reader.sample(), std::nullopt);
    // Measured against {100, 300}, this is 75 busy ticks out of 100. Had the failed read dropped
    // those counters, this call would only prime the reader.
    writeTicks({{175, 325}});
    const auto sample = reader.sample();
    ASSERT_TRUE(sample);
    EXPECT_EQ(sample->fractions, std::vector<double>{0.75});
}

TEST_F(NativeCoreLoadReaderTest, ChangedCpuCountSkipsOneReading) {
    writeTicks({{100, 300}});
    NativeCoreLoadReader reader;
    reader.sample();
    // The mismatched reading still becomes the new base, which is why the next one gives 50 / 100
    // and 10 / 20.
    writeTicks({{100, 300}, {10, 10}});
    EXPECT_EQ(reader.sample(), std::nullopt);
    writeTicks({{150, 350}, {20, 20}});
    EXPECT_EQ(reader.sample()->fractions, (std::vector<double>{0.5, 0.5}));
}

// Only the very first of many concurrent readings lacks an earlier one.
TEST_F(NativeCoreLoadReaderTest, ConcurrentReadingsEachHaveTheirOwnEarlierReading) {
    // The file stays the same throughout, so every difference is zero ticks. That must still count
    // as a sample, or the 400 readings would leave more than one without a value.
    writeTicks({{100, 300}, {5, 5}});
    NativeCoreLoadReader reader;
    std::atomic<int> withoutSample = 0;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 8; ++thread) {
        threads.emplace_back([&] {
            for (int reading = 0; reading < 50; ++reading) {
                if (!reader.sample()) ++withoutSample;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(withoutSample, 1);
}

TEST(NativeCoreLoadReader, PerformanceLevelsFollowTheCoreCounts) {
    // The first count fills level 0, the second level 1, and CPUs beyond their sum get -1: with 4
    // + 6 on 12 CPUs, the last two are left over.
    const struct {
        const char* name;
        std::size_t cpus;
        std::optional<std::pair<int, int>> counts;
        std::vector<int> expected;
    } cases[] = {
        {"4 + 6 on 10 CPUs", 10, std::pair{4, 6}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1}},
        {"4 + 6 on 12 CPUs", 12, std::pair{4, 6}, {0, 0, 0, 0, 1, 1, 1, 1, 1, 1, -1, -1}},
        {"no counts", 3, std::nullopt, {-1, -1, -1}},
        {"no CPUs", 0, std::pair{4, 6}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NativeCoreLoadReader::perfLevels(c.cpus, c.counts), c.expected) << c.name;
    }
}

TEST(NativeCoreLoadReader, MeasuresThisMachine) {
    NativeCoreLoadReader reader;
    EXPECT_EQ(reader.sample(), std::nullopt);
    const auto sample = reader.sample();
    ASSERT_TRUE(sample);
    EXPECT_GT(sample->coreCount(), 0u);
    for (const double fraction : sample->fractions) {
        EXPECT_GE(fraction, 0.0);
        EXPECT_LE(fraction, 1.0);
    }
}

} // namespace
} // namespace qvn
