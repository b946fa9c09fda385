/*
 * Checks that host_processor_info turns a Linux processor statistics file into Mach load counters,
 * four per processor in the order user, system, idle, nice. The fixture points an environment
 * variable at a file in its own temporary folder, so a test writes its text first and then calls
 * read(), which copies the counters out and releases the buffer. The failure and argument tests
 * make the call directly because they need its exact status. The last test runs without the
 * fixture and so reads the real machine.
 */
#include "platform/MachProcessorInfo.hpp"

#include "support/TempDir.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace qvn::platform {
namespace {

using Counters = std::vector<std::uint32_t>; // user, system, idle, nice per processor

struct Reading {
    natural_t processorCount = 0;
    Counters counters;
};

// Points the stand-in at a fixture file (or, with no text, at a missing one).
class MachProcessorInfoTest : public ::testing::Test {
protected:
    void SetUp() override { ::setenv(kProcStatFileVariable, file_.c_str(), 1); }
    void TearDown() override { ::unsetenv(kProcStatFileVariable); }

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next call reads it.
    void writeStat(const std::string& text) const { std::ofstream(file_) << text; }

    static std::optional<Reading> read() {
        natural_t count = 0;
        processor_info_array_t info = nullptr;
        mach_msg_type_number_t infoCount = 0;
        if (host_processor_info(mach_host_self(), PROCESSOR_CPU_LOAD_INFO, &count, &info, &infoCount) !=
            KERN_SUCCESS) {
            return std::nullopt;
        }
        // The counters are copied before the buffer is released below; the Reading must not keep a
        // pointer into it.
        Reading reading{count, Counters(info, info + infoCount)};
        // infoCount counts integers but vm_deallocate wants bytes: two processors give 8 integers,
        // so 32 bytes.
        EXPECT_EQ(vm_deallocate(mach_task_self(), reinterpret_cast<vm_address_t>(info), infoCount * sizeof *info),
                  KERN_SUCCESS);
        return reading;
    }

    testing::TempDir folder_;
    // Built from folder_, so it must stay declared after it.
    std::string file_ = (folder_ / "stat").string();
};

TEST_F(MachProcessorInfoTest, FoldsLinuxColumnsIntoMachStates) {
    // user nice system idle iowait irq softirq steal guest guest_nice
    writeStat("cpu  30 6 90 600 30 9 12 5 0 0\n"
              "cpu0 10 1 20 100 5 2 3 4 0 0\n"
              "cpu1 20 5 70 500 25 7 9 1 0 0\n"
              "intr 12345 0 0\n"
              "btime 1700000000\n");
    const auto reading = read();
    ASSERT_TRUE(reading);
    // The "cpu" line without a number is the total over all processors and adds no entry.
    EXPECT_EQ(reading->processorCount, 2u);
    // For cpu0, system is 20 + 2 irq + 3 softirq = 25 and idle is 100 + 5 iowait = 105; the 4 of
    // steal are counted nowhere.
    EXPECT_EQ(reading->counters, (Counters{10, 25, 105, 1, 20, 86, 525, 5}));
}

TEST_F(MachProcessorInfoTest, OfflineProcessorsKeepTheirPlacesAsZeros) {
    writeStat("cpu  1 1 1 1\ncpu0 1 2 3 4\ncpu2 5 6 7 8\n");
    const auto reading = read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->processorCount, 3u);
    // cpu1 has no line, yet its four zeros keep cpu2 at index 2, so the count is the highest
    // number plus one.
    EXPECT_EQ(reading->counters, (Counters{1, 3, 4, 2, 0, 0, 0, 0, 5, 7, 8, 6}));
}

TEST_F(MachProcessorInfoTest, OldKernelsWithoutIowaitColumns) {
    writeStat("cpu0 1 2 3 4\n");
    const auto reading = read();
    ASSERT_TRUE(reading);
    EXPECT_EQ(reading->counters, (Counters{1, 3, 4, 2}));
}

TEST_F(MachProcessorInfoTest, CountersWrapAt32Bits) {
    writeStat("cpu0 4294967301 0 4294967295 1 1 0 0\n");
    const auto reading = read();
    ASSERT_TRUE(reading);
    // 4294967301 is 2^32 + 5 and wraps to 5, while 4294967295 still fits and must come through
    // unchanged.
    EXPECT_EQ(reading->counters, (Counters{5, 4294967295u, 2, 0}));
}

TEST_F(MachProcessorInfoTest, UnreadableOrDamagedFilesFail) {
    const struct {
        const char* name;
        std::optional<std::string> text;
    } cases[] = {
        {"missing file", std::nullopt},
        {"no processor lines", "cpu  1 2 3 4\nintr 5\n"},
        {"too few columns", "cpu0 1 2 3\n"},
        {"not a number", "cpu0 1 2 x 4\n"},
        {"absurd processor number", "cpu99999999 1 2 3 4\n"},
    };
    for (const auto& c : cases) {
        // Clears the previous case's text; removing a file that does not exist is no error.
        std::filesystem::remove(file_);
        if (c.text) writeStat(*c.text);
        natural_t count = 0;
        processor_info_array_t info = nullptr;
        mach_msg_type_number_t infoCount = 0;
        EXPECT_EQ(host_processor_info(mach_host_self(), PROCESSOR_CPU_LOAD_INFO, &count, &info, &infoCount),
                  KERN_FAILURE)
            << c.name;
        // A failed call leaves the pointer null, so there is nothing to release here.
        EXPECT_EQ(info, nullptr) << c.name;
    }
}

TEST_F(MachProcessorInfoTest, OnlyTheLoadFlavorOfThisHostIsAnswered) {
    // The file is valid, so both refusals below come from the arguments: first the flavor, then
    // the port.
    writeStat("cpu0 1 2 3 4\n");
    natural_t count = 0;
    processor_info_array_t info = nullptr;
    mach_msg_type_number_t infoCount = 0;
    EXPECT_EQ(host_processor_info(mach_host_self(), 1, &count, &info, &infoCount), KERN_INVALID_ARGUMENT);
    EXPECT_EQ(host_processor_info(mach_task_self(), PROCESSOR_CPU_LOAD_INFO, &count, &info, &infoCount),
              KERN_INVALID_ARGUMENT);
}

TEST(MachProcessorInfo, ReadsThisMachinesProcessors) {
    natural_t count = 0;
    processor_info_array_t info = nullptr;
    mach_msg_type_number_t infoCount = 0;
    ASSERT_EQ(host_processor_info(mach_host_self(), PROCESSOR_CPU_LOAD_INFO, &count, &info, &infoCount),
              KERN_SUCCESS);
    // Processors that are offline may still hold a place, so the count can exceed the online
    // number.
    EXPECT_GE(count, static_cast<natural_t>(::sysconf(_SC_NPROCESSORS_ONLN)));
    EXPECT_EQ(infoCount, count * CPU_STATE_MAX);
    EXPECT_EQ(vm_deallocate(mach_task_self(), reinterpret_cast<vm_address_t>(info), infoCount * sizeof *info),
              KERN_SUCCESS);
}

} // namespace
} // namespace qvn::platform
