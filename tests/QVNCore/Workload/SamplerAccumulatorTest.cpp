/*
 * Tests the arithmetic that turns process records into the figures shown for an app. cpuPercent is
 * checked alone, with a fixed time passed in as now. The other tests fill an Accumulator, through
 * add() or by setting its totals, and then look at what sampledApp() derives from it: the frozen
 * and partial flags, the core state, rounded memory and CPU, and the sorted pids. No real process
 * is involved, so the pids are plain numbers.
 */
#include "QVNCore/Workload/SampleAccumulator.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qvn {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using WallTime = std::chrono::system_clock::time_point;

// A fixed moment, so that the intervals are exact and do not depend on when the test runs.
const WallTime kSampleNow = WallTime{} + std::chrono::hours(1000);

ProcessRecord cpuRecord(pid_t pid, std::uint64_t cpuNanos, std::optional<WallTime> startedAt) {
    ProcessRecord record;
    record.pid = pid;
    record.cpuTimeNanos = cpuNanos;
    record.startedAt = startedAt;
    return record;
}

TEST(SamplerCpu, RateSinceThePreviousSampleOrLifetimeAverage) {
    // The map holds each pid's CPU nanoseconds at that earlier sample.
    const PreviousSample twoSecondsAgo{kSampleNow - seconds(2), {{10, 1'000'000'000}}};
    const PreviousSample tooClose{kSampleNow - milliseconds(200), {{10, 1'000'000'000}}};
    const auto startedTenSecondsAgo = kSampleNow - seconds(10);
    // One second of CPU time gained in two seconds is 50 %. Where no usable rate exists, the CPU
    // time is divided by the process's age: 2 s over 10 s is 20 %. This covers a missing or too
    // recent sample, an unknown pid and a counter that fell, where 0.5 s over 10 s is 5 %. An
    // unknown start or an age under a second gives 0.
    const struct {
        const char* what;
        ProcessRecord record;
        std::optional<PreviousSample> previous;
        double expected;
    } cases[] = {
        {"rate over two seconds", cpuRecord(10, 2'000'000'000, startedTenSecondsAgo), twoSecondsAgo, 50},
        {"first sample: lifetime average", cpuRecord(10, 2'000'000'000, startedTenSecondsAgo), std::nullopt, 20},
        {"first sample, younger than a second", cpuRecord(10, 500'000'000, kSampleNow - milliseconds(900)), std::nullopt,
         0},
        {"no start time", cpuRecord(10, 2'000'000'000, std::nullopt), std::nullopt, 0},
        {"0.2 s apart: lifetime average", cpuRecord(10, 2'000'000'000, startedTenSecondsAgo), tooClose, 20},
        {"pid new since the previous sample", cpuRecord(11, 2'000'000'000, startedTenSecondsAgo), twoSecondsAgo,
         20},
        {"counter went backwards (reused pid)", cpuRecord(10, 500'000'000, startedTenSecondsAgo), twoSecondsAgo, 5},
        {"empty previous map", cpuRecord(10, 2'000'000'000, startedTenSecondsAgo),
         PreviousSample{kSampleNow - seconds(2), {}}, 20},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(cpuPercent(c.record, c.previous, kSampleNow), c.expected) << c.what;
    }
}

// Adds each record with a CPU share of 0, for tests that look at status or priority.
Accumulator groupOf(const std::vector<ProcessRecord>& records) {
    Accumulator group;
    group.name = "Group";
    group.kind = "app";
    for (const ProcessRecord& record : records) group.add(record, 0);
    return group;
}

ProcessRecord withStatus(pid_t pid, std::int32_t status) {
    ProcessRecord record;
    record.pid = pid;
    record.status = status;
    return record;
}

ProcessRecord withPriority(pid_t pid, std::int32_t priority) {
    ProcessRecord record;
    record.pid = pid;
    record.priority = priority;
    return record;
}

ProcessRecord withFootprint(pid_t pid, std::uint64_t bytes) {
    ProcessRecord record;
    record.pid = pid;
    record.footprintBytes = bytes;
    return record;
}

// Sets the sums directly instead of through add(), so that rounding can be tested on exact values.
Accumulator withTotals(std::uint64_t memBytes, double cpu) {
    Accumulator group;
    group.memBytes = memBytes;
    group.cpu = cpu;
    return group;
}

TEST(SamplerAccumulator, FrozenOnlyWhenEveryProcessIsStopped) {
    // Status 4 is the stopped one. Some stopped processes make the app partial, all of them make
    // it frozen, and never both. A group without processes is neither, although "all stopped"
    // would hold for it in the logical sense.
    const struct {
        std::vector<std::int32_t> statuses;
        bool frozen;
        bool partial;
    } cases[] = {
        {{4, 4, 3}, false, true},
        {{4, 4, 4}, true, false},
        {{3, 2, 3}, false, false},
        {{}, false, false},
    };
    for (const auto& c : cases) {
        std::vector<ProcessRecord> records;
        // The vector's size before the push gives distinct pids: 100, 101, 102.
        for (std::int32_t status : c.statuses) records.push_back(withStatus(100 + pid_t(records.size()), status));
        const SampledApp app = groupOf(records).sampledApp(16384);
        EXPECT_EQ(app.frozen, c.frozen) << ::testing::PrintToString(c.statuses);
        EXPECT_EQ(app.partial, c.partial) << ::testing::PrintToString(c.statuses);
    }
}

TEST(SamplerAccumulator, CoreStateFollowsTheMainProcessElseTheWholeGroup) {
    // Priority 4 counts as eco, 31 as full and -1 as unreadable. A readable main process decides
    // alone; otherwise the group must agree. One eco process beside an unreadable one gives
    // partial, as the second is not known to be eco.
    const struct {
        const char* what;
        std::optional<std::int32_t> mainPriority;
        std::vector<std::int32_t> priorities;
        const char* expected;
    } cases[] = {
        {"main eco, others full", 4, {4, 31, 31}, "eco"},
        {"main full, others eco", 31, {31, 4, 4}, "full"},
        {"main unreadable falls back to the group", -1, {4, 4, 4}, "eco"},
        {"mixed", std::nullopt, {4, 4, 31}, "partial"},
        {"all eco", std::nullopt, {4, 4, 4}, "eco"},
        {"all full", std::nullopt, {31, 31}, "full"},
        {"nothing known", std::nullopt, {-1, -1}, "unknown"},
        {"eco among unknowns", std::nullopt, {4, -1}, "partial"},
    };
    for (const auto& c : cases) {
        std::vector<ProcessRecord> records;
        for (std::int32_t priority : c.priorities) {
            records.push_back(withPriority(100 + pid_t(records.size()), priority));
        }
        Accumulator group = groupOf(records);
        group.mainPriority = c.mainPriority;
        EXPECT_EQ(group.sampledApp(16384).core, c.expected) << c.what;
    }
}

TEST(SamplerAccumulator, MemoryAndCpuRoundHalfAwayFromZero) {
    // Memory is rounded to whole MiB and its share of the RAM to one decimal: 1000 of 16384 is
    // 6.103 %, shown as 6.1. The 1.5 MiB case gives 2, but one byte below 1 MiB still gives 1.
    const struct {
        std::uint64_t footprint;
        std::int64_t ramMB;
        std::int64_t memMB;
        double memPercent;
    } cases[] = {
        {3 << 19, 16384, 2, 0.0},               // 1.5 MiB
        {1'048'575, 16384, 1, 0.0},             // one byte short of a MiB
        {419'430, 16384, 0, 0.0},               // 0.4 MiB
        {1000ull << 20, 16384, 1000, 6.1},      // 6.103 %
        {1ull << 20, 1, 1, 100.0},              // the smallest RAM size
        {(1ull << 20) / 2 * 41, 1000, 21, 2.1}, // 20.5 MiB rounds up
    };
    for (const auto& c : cases) {
        const SampledApp app = withTotals(c.footprint, 0).sampledApp(c.ramMB);
        EXPECT_EQ(app.memMB, c.memMB) << c.footprint;
        EXPECT_DOUBLE_EQ(app.memPercent, c.memPercent) << c.footprint;
    }
    // 12.25 is exact in binary, so this is a true tie: rounding half to even would give 12.2.
    EXPECT_DOUBLE_EQ(withTotals(0, 12.25).sampledApp(1).cpu, 12.3);
    // A small negative sum is rounded to zero.
    EXPECT_DOUBLE_EQ(withTotals(0, -0.01).sampledApp(1).cpu, 0);
}

TEST(SamplerAccumulator, SumsItsProcessesAndListsPidsAscending) {
    Accumulator group;
    group.name = "Editor";
    group.bundleId = "com.example.editor";
    group.kind = "app";
    // The higher pid is added first, so the ascending list below must come from sorting. The sums
    // are 3 + 1 = 4 MiB and 1.5 + 2.25 = 3.75, which rounds to 3.8.
    group.add(withFootprint(300, 3 << 20), 1.5);
    group.add(withFootprint(20, 1 << 20), 2.25);
    const SampledApp app = group.sampledApp(16384);
    EXPECT_EQ(app.name, "Editor");
    EXPECT_EQ(app.bundleId, "com.example.editor");
    EXPECT_EQ(app.kind, "app");
    EXPECT_EQ(app.memMB, 4);
    EXPECT_DOUBLE_EQ(app.cpu, 3.8);
    EXPECT_EQ(app.processCount, 2);
    EXPECT_EQ(app.pids, (std::vector<pid_t>{20, 300}));
    EXPECT_TRUE(app.origins.empty());
}

} // namespace
} // namespace qvn
