/*
 * Checks process listing against real processes: the test itself, sleeping children, pid 1 and a
 * process that has ended. A child starts and stops in its own time, so the tests poll until the
 * expected state appears. A process that cannot be read shows up as an empty optional.
 */
#include "QVNCore/Workload/ProcessListing.hpp"

#include "support/ChildGroup.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

namespace qvn {
namespace {

// Where /bin is a link to another folder, the kernel reports the resolved path of the executable,
// so the expected path is resolved too.
std::string sleepPath() { return std::filesystem::canonical("/bin/sleep").string(); }

TEST(ProcessListing, AllPidsHoldsLiveProcessesAndNeverZeroOrOne) {
    testing::ChildGroup child({"/bin/sleep", "30"});
    const auto pids = LibprocProcessListing().allPids();
    EXPECT_TRUE(std::all_of(pids.begin(), pids.end(), [](pid_t pid) { return pid > 1; }));
    EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
    EXPECT_NE(std::find(pids.begin(), pids.end(), child.pid()), pids.end());
}

TEST(ProcessListing, RecordOfThisProcess) {
    const auto record = LibprocProcessListing().record(getpid());
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->pid, getpid());
    EXPECT_EQ(record->path, std::filesystem::read_symlink("/proc/self/exe").string());
    EXPECT_GT(record->footprintBytes, 0u);
    EXPECT_GE(record->residentBytes, record->footprintBytes / 2);
    EXPECT_EQ(record->status, 2);
    EXPECT_EQ(record->priority, 31);
    EXPECT_TRUE(record->startedAt.has_value());
    EXPECT_TRUE(record->startedSinceBoot.has_value());
    EXPECT_EQ(LibprocProcessListing().parent(getpid()), getppid());
}

TEST(ProcessListing, StoppedChildReadsAsStopped) {
    testing::ChildGroup child({"/bin/sleep", "30"});
    const LibprocProcessListing listing;
    // Until the child has switched to sleep it still shows the executable it was started from.
    // Stopping it earlier could freeze it there, and the path check at the end would fail.
    ASSERT_TRUE(testing::waitUntil([&] { return executablePath(child.pid()) == sleepPath(); }));
    ASSERT_EQ(::kill(child.pid(), SIGSTOP), 0);
    std::optional<ProcessRecord> record;
    // The signal takes effect some time after kill() returns, hence the polling. A stopped process
    // has status 4, where this running test reads as 2.
    EXPECT_TRUE(testing::waitUntil([&] {
        record = listing.record(child.pid());
        return record && record->status == 4;
    }));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->path, sleepPath());
}

TEST(ProcessListing, SmallAndEndedPids) {
    const LibprocProcessListing listing;
    for (const pid_t pid : {0, 1}) {
        EXPECT_EQ(listing.record(pid), std::nullopt) << pid;
        EXPECT_EQ(executablePath(pid), std::nullopt) << pid;
    }
    // No guard here: the kernel answers for pid 1, whose parent reads as 0.
    EXPECT_EQ(listing.parent(1), 0);

    const pid_t gone = testing::pidOfEndedProcess();
    EXPECT_EQ(listing.record(gone), std::nullopt);
    EXPECT_EQ(listing.parent(gone), std::nullopt);
    EXPECT_EQ(executablePath(gone), std::nullopt);
}

TEST(ProcessListing, MachTimeToNanos) {
    // 3000 * 125 / 3 = 125000. A zero denominator returns the ticks unchanged instead of dividing
    // by zero.
    EXPECT_EQ(machTimeToNanos(3000, 125, 3), 125000u);
    EXPECT_EQ(machTimeToNanos(3000, 125, 0), 3000u);
    EXPECT_EQ(machTimeToNanos(7, 10'000'000, 1), 70'000'000u);
}

} // namespace
} // namespace qvn
