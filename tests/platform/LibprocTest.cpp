/*
 * Checks a libproc-style interface against /proc: process lists, process records, resource usage,
 * executable paths, argument blocks and working folders. Several tests start a child, wait until
 * it has reached the state they need, and compare the answer with a fact known from elsewhere,
 * such as getpid or the folder passed to the child. Sizes and failures come back in return values,
 * so exact record sizes are checked as well as contents. The small helpers turn a failed call into
 * a neutral value that polling can compare.
 */
#include "platform/Libproc.hpp"

#include "support/ChildGroup.hpp"
#include "support/TempDir.hpp"

#include <sched.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

namespace qvn::platform {
namespace {

using qvn::testing::ChildGroup;
using qvn::testing::pidOfEndedProcess;
using qvn::testing::waitUntil;

std::string pathOf(pid_t pid) {
    char buffer[4096] = {};
    return proc_pidpath(pid, buffer, sizeof buffer) > 0 ? std::string(buffer) : std::string();
}

// A sleeper that has got past exec, so /proc shows the program, not the test.
std::string sleepPath() { return std::filesystem::canonical("/bin/sleep").string(); }

// Between fork and exec a child still shows the test's own path. The assertion ends this helper
// alone, so a caller goes on after a failure here.
void waitForExec(const ChildGroup& child) {
    ASSERT_TRUE(waitUntil([&] { return pathOf(child.pid()) == sleepPath(); }));
}

// 0 stands for a failed call or a record of another size.
std::uint32_t runStateOf(pid_t pid) {
    BsdShortInfo info{};
    const int size = proc_pidinfo(pid, PROC_PIDT_SHORTBSDINFO, 0, &info, sizeof info);
    return size == sizeof info ? info.pbsi_status : 0;
}

std::uint64_t processCpuNanos() {
    timespec now{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u + static_cast<std::uint64_t>(now.tv_nsec);
}

double secondsSince1970(std::chrono::system_clock::time_point when) {
    return std::chrono::duration<double>(when.time_since_epoch()).count();
}

TEST(Libproc, ListsPidsAsByteCountsWithinTheBuffer) {
    ChildGroup child({"/bin/sleep", "30"});
    std::vector<int> pids(8192, 0);
    const int bytes = proc_listpids(PROC_ALL_PIDS, 0, pids.data(), 8192 * sizeof(int));
    ASSERT_GT(bytes, 0);
    ASSERT_EQ(bytes % 4, 0);
    // The return value counts bytes, not pids: three pids would be 12. Resizing drops the zeroed
    // slots behind the last pid, so the searches look at reported pids alone.
    pids.resize(static_cast<std::size_t>(bytes) / 4);
    EXPECT_NE(std::find(pids.begin(), pids.end(), getpid()), pids.end());
    EXPECT_NE(std::find(pids.begin(), pids.end(), child.pid()), pids.end());

    // Two slots of 4 bytes are filled to exactly 8. Without a buffer the call still gives a size,
    // at least 8 because this process and its child both exist.
    int two[2] = {};
    EXPECT_EQ(proc_listpids(PROC_ALL_PIDS, 0, two, sizeof two), 8);
    EXPECT_GE(proc_listpids(PROC_ALL_PIDS, 0, nullptr, 0), 8);
}

TEST(Libproc, FailsForGonePidsAndShortBuffers) {
    const pid_t gone = pidOfEndedProcess();
    BsdInfo bsd{};
    TaskInfo task{};
    BsdShortInfo shortInfo{};
    RusageInfoV4 usage{};
    EXPECT_EQ(proc_pidinfo(gone, PROC_PIDTBSDINFO, 0, &bsd, sizeof bsd), 0);
    EXPECT_EQ(proc_pidinfo(gone, PROC_PIDTASKINFO, 0, &task, sizeof task), 0);
    EXPECT_EQ(proc_pidinfo(gone, PROC_PIDT_SHORTBSDINFO, 0, &shortInfo, sizeof shortInfo), 0);
    EXPECT_EQ(proc_pid_rusage(gone, RUSAGE_INFO_V4, &usage), -1);
    EXPECT_EQ(pathOf(gone), "");

    // The process exists this time, so the 0 comes from a buffer one byte shorter than the record.
    EXPECT_EQ(proc_pidinfo(getpid(), PROC_PIDTBSDINFO, 0, &bsd, sizeof bsd - 1), 0);
    EXPECT_EQ(proc_pidinfo(getpid(), PROC_PIDTASKINFO, 0, &task, sizeof task - 1), 0);
    char tiny[4] = {};
    EXPECT_EQ(proc_pidpath(getpid(), tiny, sizeof tiny), 0);
}

TEST(Libproc, BsdInfoGivesParentAndStartTime) {
    // The clock is read on both sides of the start, so the child's start time must fall between
    // the readings, give or take the two seconds below.
    const double before = secondsSince1970(std::chrono::system_clock::now());
    ChildGroup child({"/bin/sleep", "30"});
    const double after = secondsSince1970(std::chrono::system_clock::now());
    BsdInfo info{};
    ASSERT_EQ(proc_pidinfo(child.pid(), PROC_PIDTBSDINFO, 0, &info, sizeof info), 136);
    EXPECT_EQ(info.pbi_ppid, static_cast<std::uint32_t>(getpid()));
    EXPECT_LT(info.pbi_start_tvusec, 1'000'000u);
    const double started =
        static_cast<double>(info.pbi_start_tvsec) + static_cast<double>(info.pbi_start_tvusec) / 1e6;
    // The kernel gives its boot time in whole seconds.
    EXPECT_GT(started, before - 2.0);
    EXPECT_LT(started, after + 2.0);
}

TEST(Libproc, RunStateFollowsTheProcess) {
    ChildGroup sleeping({"/bin/sleep", "30"});
    ChildGroup exited({"/bin/true"});
    waitForExec(sleeping);
    EXPECT_TRUE(waitUntil([&] { return runStateOf(sleeping.pid()) == kRunStateSleeping; }));
    EXPECT_EQ(runStateOf(getpid()), kRunStateRunnable);

    // A stopped child stays in place for its state to be read, and an exited one remains a zombie
    // until its parent waits for it.
    ASSERT_EQ(::kill(sleeping.pid(), SIGSTOP), 0);
    EXPECT_TRUE(waitUntil([&] { return runStateOf(sleeping.pid()) == kRunStateStopped; }));
    EXPECT_TRUE(waitUntil([&] { return runStateOf(exited.pid()) == kRunStateZombie; }));
}

TEST(Libproc, TaskPriorityIsLowOnlyInTheIdleClass) {
    ChildGroup child({"/bin/sleep", "30"});
    TaskInfo info{};
    ASSERT_EQ(proc_pidinfo(child.pid(), PROC_PIDTASKINFO, 0, &info, sizeof info), 96);
    EXPECT_EQ(info.pti_priority, kPriorityDefault);

    // SCHED_IDLE takes a static priority of 0, which the zeroed parameter supplies.
    const sched_param param{};
    ASSERT_EQ(::sched_setscheduler(child.pid(), SCHED_IDLE, &param), 0);
    ASSERT_EQ(proc_pidinfo(child.pid(), PROC_PIDTASKINFO, 0, &info, sizeof info), 96);
    EXPECT_EQ(info.pti_priority, kPriorityBackground);
}

TEST(Libproc, CpuTimesScaleToNanosecondsThroughTheTimebase) {
    // The volatile sink keeps the compiler from dropping the loop, so the process really uses 300
    // ms of CPU time, enough for coarse accounting ticks to matter little.
    volatile std::uint64_t sink = 0;
    while (processCpuNanos() < 300'000'000u) {
        for (int i = 0; i < 100000; ++i) sink = sink + static_cast<std::uint64_t>(i);
    }
    TaskInfo info{};
    ASSERT_EQ(proc_pidinfo(getpid(), PROC_PIDTASKINFO, 0, &info, sizeof info), 96);
    const std::uint64_t measured = processCpuNanos();

    TimebaseInfo timebase{};
    ASSERT_EQ(mach_timebase_info(&timebase), 0);
    ASSERT_NE(timebase.denom, 0u);
    // Multiplying before dividing keeps the fraction: with a timebase of 125/3, 100 units give
    // 4166, where dividing first would give 4125.
    const std::uint64_t nanos = (info.pti_total_user + info.pti_total_system) * timebase.numer / timebase.denom;
    // The clock is read after the record, so the scaled time should exceed it by no more than
    // rounding; 100 ms is allowed above and half the measured time below.
    EXPECT_GT(nanos, measured / 2);
    EXPECT_LT(nanos, measured + 100'000'000u);
}

TEST(Libproc, FootprintCountsTouchedMemoryInBytes) {
    RusageInfoV4 before{};
    ASSERT_EQ(proc_pid_rusage(getpid(), RUSAGE_INFO_V4, &before), 0);
    constexpr std::size_t size = 64u << 20;
    std::vector<char> block(size);
    std::memset(block.data(), 1, block.size());
    RusageInfoV4 after{};
    ASSERT_EQ(proc_pid_rusage(getpid(), RUSAGE_INFO_V4, &after), 0);
    // The block is 64 MiB, so the footprint must grow by at least 60 MiB and by less than 128 MiB.
    // Growth counted in pages or KiB would fall far below the lower bound.
    EXPECT_GE(after.ri_phys_footprint, before.ri_phys_footprint + size - (4u << 20));
    EXPECT_GE(after.ri_resident_size, after.ri_phys_footprint - (8u << 20));
    EXPECT_LT(after.ri_phys_footprint, before.ri_phys_footprint + 2 * size);
}

TEST(Libproc, PathIsTheExecutable) {
    EXPECT_EQ(pathOf(getpid()), std::filesystem::read_symlink("/proc/self/exe").string());
    char buffer[4096];
    // Filled with x, so the terminator found at the returned length was written by the call, and
    // the length leaves it out.
    std::memset(buffer, 'x', sizeof buffer);
    const int length = proc_pidpath(getpid(), buffer, sizeof buffer);
    ASSERT_GT(length, 0);
    EXPECT_EQ(buffer[length], '\0');
}

TEST(Libproc, ProcArgsLaysOutCountPathArgumentsAndEnvironment) {
    ChildGroup child({"/bin/sleep", "30", "1s"}, std::vector<std::string>{"FOO=bar=baz", "EMPTY="});
    int name[3] = {CTL_KERN, KERN_PROCARGS2, child.pid()};
    std::size_t size = 0;
    // The executable changes before exec has laid out the new arguments.
    ASSERT_TRUE(waitUntil([&] {
        return pathOf(child.pid()) == sleepPath() && sysctl(name, 3, nullptr, &size, nullptr, 0) == 0;
    }));
    std::string data(size, '\0');
    ASSERT_EQ(sysctl(name, 3, data.data(), &size, nullptr, 0), 0);
    ASSERT_EQ(size, data.size());

    // Four bytes of argument count, here 3 in little-endian order, then the path and the NUL-ended
    // strings: 11 + 3 + 3 + 12 + 7 = 36 bytes. The literals are split before 30 and 1s because a
    // digit directly behind \0 would be read as part of an octal escape.
    const std::string expected = std::string("\x03\x00\x00\x00", 4) + sleepPath() + '\0' +
                                 std::string("/bin/sleep\0" "30\0" "1s\0" "FOO=bar=baz\0" "EMPTY=\0", 36);
    EXPECT_EQ(data, expected);

    // A short buffer is no error here: six bytes take the count and the first two characters of
    // the path.
    std::size_t shortSize = 6;
    char shortBuffer[6] = {};
    ASSERT_EQ(sysctl(name, 3, shortBuffer, &shortSize, nullptr, 0), 0);
    EXPECT_EQ(std::string(shortBuffer, shortSize), expected.substr(0, 6));
}

TEST(Libproc, SysctlRefusesOtherNamesWritesAndGonePids) {
    std::size_t size = 0;
    const int other[3] = {CTL_KERN, 14, getpid()};
    errno = 0;
    EXPECT_EQ(sysctl(other, 3, nullptr, &size, nullptr, 0), -1);
    EXPECT_EQ(errno, ENOENT);

    const int self[3] = {CTL_KERN, KERN_PROCARGS2, getpid()};
    const int value = 1;
    EXPECT_EQ(sysctl(self, 3, nullptr, &size, &value, sizeof value), -1);

    const int gone[3] = {CTL_KERN, KERN_PROCARGS2, pidOfEndedProcess()};
    EXPECT_EQ(sysctl(gone, 3, nullptr, &size, nullptr, 0), -1);
}

// The size can be given too small to provoke a refusal; the fallback text cannot be mistaken for
// an absolute path.
std::string currentFolderOf(pid_t pid, int size = sizeof(VnodePathInfo)) {
    VnodePathInfo info{};
    if (proc_pidinfo(pid, PROC_PIDVNODEPATHINFO, 0, &info, size) != sizeof info) return "<no answer>";
    return info.pvi_cdir.vip_path;
}

TEST(Libproc, VnodePathInfoGivesTheWorkingFolder) {
    const qvn::testing::TempDir dir;
    const std::filesystem::path folder = std::filesystem::canonical(dir.path()) / "my project";
    // A folder too deep for the record's 1,024 bytes, given as no answer.
    std::filesystem::path deep = folder;
    while (deep.string().size() < 1100) deep /= std::string(100, 'd');
    std::filesystem::create_directories(deep);
    // With -c, the argument after the command becomes $0; the quotes keep the space in "my
    // project" from splitting it.
    ChildGroup inFolder({"/bin/sh", "-c", "cd \"$0\" && exec /bin/sleep 30", folder.string()});
    ChildGroup tooDeep({"/bin/sh", "-c", "cd \"$0\" && exec /bin/sleep 30", deep.string()});

    EXPECT_TRUE(waitUntil([&] { return currentFolderOf(inFolder.pid()) == folder.string(); }));
    // The sleep path appears once cd has succeeded, so the missing answer that follows does not
    // come from a failed cd.
    EXPECT_TRUE(waitUntil([&] { return pathOf(tooDeep.pid()) == sleepPath(); }));
    EXPECT_EQ(currentFolderOf(tooDeep.pid()), "<no answer>");
    EXPECT_EQ(currentFolderOf(inFolder.pid(), sizeof(VnodePathInfo) - 1), "<no answer>");
    EXPECT_EQ(currentFolderOf(pidOfEndedProcess()), "<no answer>");
}

} // namespace
} // namespace qvn::platform
