/*
 * Compares Mach host and sysctl-by-name calls with what Linux itself reports through sysconf and
 * /proc, and with a sysfs tree made up by the last test. Text answers are read in two steps, first
 * with a null buffer for the size and then into a string of that size, and the terminating NUL
 * counts. The failure table checks errno besides the return value. The last test redirects the
 * sysfs folder through an environment variable and unsets it at its end.
 */
#include "platform/MachHost.hpp"

#include "platform/AppleSMC.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

namespace qvn::platform {
namespace {

std::uint64_t physicalBytes() {
    return static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

TEST(MachHostTest, PageCountsFitTheInstalledMemory) {
    vm_statistics64 statistics{};
    mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
    ASSERT_EQ(host_statistics64(mach_host_self(), HOST_VM_INFO64, reinterpret_cast<integer_t*>(&statistics), &count),
              KERN_SUCCESS);
    // The count is in integer_t units of 4 bytes, so 62 stands for a record of 248 bytes.
    EXPECT_EQ(count, 62u);
    vm_size_t pageSize = 0;
    ASSERT_EQ(host_page_size(mach_host_self(), &pageSize), KERN_SUCCESS);
    EXPECT_EQ(pageSize, static_cast<vm_size_t>(::sysconf(_SC_PAGESIZE)));

    EXPECT_GT(statistics.free_count, 0u);
    EXPECT_GT(statistics.active_count + statistics.inactive_count, 0u);
    EXPECT_GT(statistics.wire_count, 0u);
    // Widening the first count makes the whole sum 64-bit, so adding page counts does not wrap at
    // 32 bits.
    const std::uint64_t pages = std::uint64_t{statistics.free_count} + statistics.active_count +
                                statistics.inactive_count + statistics.wire_count + statistics.compressor_page_count;
    EXPECT_LE(pages * pageSize, physicalBytes());
}

TEST(MachHostTest, RefusesShortBuffersAndOtherFlavors) {
    vm_statistics64 statistics{};
    // One unit less than the full record is enough to be refused.
    mach_msg_type_number_t shortCount = HOST_VM_INFO64_COUNT - 1;
    EXPECT_EQ(host_statistics64(mach_host_self(), HOST_VM_INFO64, reinterpret_cast<integer_t*>(&statistics),
                                &shortCount),
              KERN_INVALID_ARGUMENT);
    mach_msg_type_number_t count = HOST_VM_INFO64_COUNT;
    EXPECT_EQ(host_statistics64(mach_host_self(), 2, reinterpret_cast<integer_t*>(&statistics), &count),
              KERN_INVALID_ARGUMENT);
    EXPECT_EQ(host_page_size(mach_host_self(), nullptr), KERN_INVALID_ARGUMENT);
}

TEST(MachHostTest, InstalledMemoryAndSwapByName) {
    std::size_t size = 0;
    ASSERT_EQ(sysctlbyname("hw.memsize", nullptr, &size, nullptr, 0), 0);
    EXPECT_EQ(size, sizeof(std::uint64_t));
    std::uint64_t memory = 0;
    ASSERT_EQ(sysctlbyname("hw.memsize", &memory, &size, nullptr, 0), 0);
    // MemTotal leaves out what the kernel reserved at boot.
    EXPECT_LE(memory, physicalBytes());
    // The lower bound catches a wrong unit: a value in KiB would be 1,024 times too small.
    EXPECT_GT(memory, physicalBytes() / 2);

    xsw_usage swap{};
    size = sizeof swap;
    ASSERT_EQ(sysctlbyname("vm.swapusage", &swap, &size, nullptr, 0), 0);
    EXPECT_EQ(size, 32u);
    EXPECT_LE(swap.xsu_used, swap.xsu_total);
    EXPECT_EQ(swap.xsu_avail, swap.xsu_total - swap.xsu_used);
}

// The processor's name, as the kernel's processor table prints it first.
TEST(MachHostTest, BrandStringIsTheFirstModelName) {
    std::ifstream cpuinfo("/proc/cpuinfo");
    std::string line;
    std::string expected;
    // Stops at the first matching line. The search starts behind the colon and skips blanks, so a
    // line "model name", tab, colon, space, "Foo 1" leaves "Foo 1".
    while (expected.empty() && std::getline(cpuinfo, line)) {
        if (line.starts_with("model name")) expected = line.substr(line.find_first_not_of(" \t", line.find(':') + 1));
    }
    std::size_t size = 0;
    // Without a model name in the table the call must fail rather than give an empty text.
    if (expected.empty()) {
        EXPECT_EQ(sysctlbyname("machdep.cpu.brand_string", nullptr, &size, nullptr, 0), -1);
        return;
    }
    ASSERT_EQ(sysctlbyname("machdep.cpu.brand_string", nullptr, &size, nullptr, 0), 0);
    EXPECT_EQ(size, expected.size() + 1) << "with its NUL";
    // The x filling shows that the call itself wrote the text and its NUL.
    std::string read(size, 'x');
    ASSERT_EQ(sysctlbyname("machdep.cpu.brand_string", read.data(), &size, nullptr, 0), 0);
    EXPECT_EQ(read, expected + '\0');
}

// The same text the kernel gives this boot, and a new one at the next.
TEST(MachHostTest, BootSessionIsTheKernelsBootId) {
    std::string expected;
    std::getline(std::ifstream("/proc/sys/kernel/random/boot_id"), expected);
    ASSERT_FALSE(expected.empty());
    std::size_t size = 0;
    ASSERT_EQ(sysctlbyname("kern.bootsessionuuid", nullptr, &size, nullptr, 0), 0);
    EXPECT_EQ(size, expected.size() + 1) << "with its NUL";
    std::string read(size, 'x');
    ASSERT_EQ(sysctlbyname("kern.bootsessionuuid", read.data(), &size, nullptr, 0), 0);
    EXPECT_EQ(read, expected + '\0');
}

TEST(MachHostTest, SysctlByNameFailures) {
    // size is the buffer length the call is told, and setting passes a new value, which makes the
    // call a write.
    struct Case {
        const char* name;
        std::size_t size;
        bool setting;
        int error;
    };
    // hw.memsize needs 8 bytes and vm.swapusage 32, so 4 and 31 are too short; the third case has
    // room enough and fails because it writes.
    for (const auto& [name, size, setting, error] : {Case{"hw.memsize", 4, false, ENOMEM},
                                                     Case{"vm.swapusage", 31, false, ENOMEM},
                                                     Case{"hw.memsize", 8, true, EPERM},
                                                     Case{"hw.perflevel0.logicalcpu", 8, false, ENOENT}}) {
        std::uint8_t buffer[32] = {};
        std::size_t length = size;
        const std::uint64_t newValue = 1;
        // Cleared so that an error left by the previous case cannot pass for this one's.
        errno = 0;
        EXPECT_EQ(sysctlbyname(name, buffer, &length, setting ? &newValue : nullptr, setting ? sizeof newValue : 0), -1)
            << name;
        EXPECT_EQ(errno, error) << name;
    }
}

} // namespace
} // namespace qvn::platform

namespace qvn::platform {
namespace {

// Performance levels come from the hybrid-processor folders of the sysfs
// tree the variable points at.
TEST(MachHostTest, PerformanceLevelsCountTheHybridCoreLists) {
    qvn::testing::TempDir sys;
    const auto writeList = [&](const char* folder, const char* list) {
        std::filesystem::create_directories(sys / "devices" / folder);
        std::ofstream(sys / "devices" / folder / "cpus") << list;
    };
    // 0-7 is eight processors and 16 one more, so level 0 counts 9; 8-15 gives 8 for level 1.
    writeList("cpu_core", "0-7,16\n");
    writeList("cpu_atom", "8-15\n");
    ::setenv(kSysFolderVariable, sys.path().c_str(), 1);
    const auto read = [](const char* name) -> std::optional<std::int32_t> {
        std::int32_t value = 0;
        std::size_t length = sizeof value;
        if (sysctlbyname(name, &value, &length, nullptr, 0) != 0) return std::nullopt;
        return value;
    };
    EXPECT_EQ(read("hw.perflevel0.logicalcpu"), 9);
    EXPECT_EQ(read("hw.perflevel1.logicalcpu"), 8);
    // The same name answered 8 just before, so this also shows that the changed list is read
    // again. Text that is no list is a failure, not a count of 0.
    writeList("cpu_atom", "garbage\n");
    EXPECT_EQ(read("hw.perflevel1.logicalcpu"), std::nullopt);
    ::unsetenv(kSysFolderVariable);
}

} // namespace
} // namespace qvn::platform
