/*
 * Gathers one snapshot of memory, swap and disk figures from sysctl, statfs, the Mach host calls
 * and a memory_pressure child process. metrics() asks for the parts one after another on the
 * calling thread, and a part that fails leaves its own optional empty without stopping the rest.
 * Reading is kept apart from arithmetic: parseFreePercent, diskUsage and vmMetrics work only on
 * the raw results handed to them.
 */
#include "QVNCore/Workload/SystemMetrics.hpp"

#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/Support/RegexMatches.hpp"

#include <charconv>
#include <cmath>
#include <string>

namespace qvn {
namespace {

constexpr double kBytesPerGiB = 1073741824.0;
constexpr double kBytesPerMiB = 1048576.0;

// Zero stands for a failed sysctl, because totalRAMMB is not optional. The shift drops any part of
// a MiB: 17179869184 bytes give 16384.
std::int64_t installedMemoryMB() {
    std::uint64_t bytes = 0;
    std::size_t size = sizeof bytes;
    if (platform::sysctlbyname("hw.memsize", &bytes, &size, nullptr, 0) != 0) return 0;
    return static_cast<std::int64_t>(bytes >> 20);
}

double roundedToTenths(double value) { return std::round(value * 10) / 10; }

// The product is taken in double, so a large page count cannot overflow 32 bits. With 16 KiB
// pages, 100 pages are 1.5625 MiB and round to 2.
std::int64_t roundedMiB(std::uint32_t pages, double mibPerPage) {
    return static_cast<std::int64_t>(std::round(pages * mibPerPage));
}

// The number must fill the whole text: "1.2.3" stops being a number after "1.2", so it gives
// nothing.
std::optional<double> wholeDouble(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

} // namespace

SystemMetrics NativeSystemMetrics::metrics() const {
    SystemMetrics result;
    result.totalRAMMB = installedMemoryMB();
    result.pressureFreePct = pressureFreePercent();
    result.swap = swap();
    result.disk = disk();
    result.vm = vm();
    return result;
}

std::optional<double> NativeSystemMetrics::pressureFreePercent() const {
    try {
        const auto result = BoundedProcess::run("/usr/bin/memory_pressure", {"-Q"}, memoryPressureLimitSeconds_);
        return parseFreePercent(result.stdoutText);
    } catch (const BoundedProcessError&) {
        return std::nullopt;
    }
}

std::optional<double> NativeSystemMetrics::parseFreePercent(std::string_view memoryPressureOutput) {
    // From "free percentage: 45%" the group takes "45" and leaves the percent sign out.
    const auto matches = regexMatches(R"(free percentage:\s*([\d.]+))", memoryPressureOutput, RegexOption::none, 1);
    if (!matches || matches->empty()) return std::nullopt;
    // The figure is the last run of digits and points in the match; the
    // phrase and the spaces before the group hold none, so it is the group.
    const auto& figure = matches->front().groups.at(1);
    return figure ? wholeDouble(*figure) : std::nullopt;
}

std::optional<SwapMetrics> NativeSystemMetrics::swap() const {
    platform::xsw_usage usage{};
    std::size_t size = sizeof usage;
    if (platform::sysctlbyname("vm.swapusage", &usage, &size, nullptr, 0) != 0) return std::nullopt;
    return SwapMetrics{static_cast<std::int64_t>(usage.xsu_used >> 20), static_cast<std::int64_t>(usage.xsu_total >> 20)};
}

std::optional<DiskUsage> NativeSystemMetrics::disk() const {
    platform::StatfsRecord volume{};
    if (platform::statfs(platform::kDataVolumePath, &volume) != 0) return std::nullopt;
    return diskUsage(volume);
}

std::optional<DiskUsage> NativeSystemMetrics::diskUsage(const platform::StatfsRecord& volume) {
    const double total = static_cast<double>(volume.f_blocks) * volume.f_bsize;
    // Also keeps the percentage below from dividing by zero.
    if (total <= 0) return std::nullopt;
    const double free = static_cast<double>(volume.f_bsize) * static_cast<double>(volume.f_bavail);
    // f_bavail leaves out blocks reserved for the superuser, so those count as used. With 500 GiB
    // in total and 125 available the share is 75.
    return DiskUsage{roundedToTenths(total / kBytesPerGiB), roundedToTenths(free / kBytesPerGiB),
                     static_cast<std::int64_t>(std::round((1 - free / total) * 100))};
}

std::optional<VMMetrics> NativeSystemMetrics::vm() const {
    platform::vm_statistics64 statistics{};
    // Goes in as the room in the structure, counted in integer_t units rather than bytes, and the
    // call may change it.
    platform::mach_msg_type_number_t count = platform::HOST_VM_INFO64_COUNT;
    const auto host = platform::mach_host_self();
    if (platform::host_statistics64(host, platform::HOST_VM_INFO64, reinterpret_cast<platform::integer_t*>(&statistics),
                                    &count) != platform::KERN_SUCCESS) {
        return std::nullopt;
    }
    platform::vm_size_t pageSize = 0;
    if (platform::host_page_size(host, &pageSize) != platform::KERN_SUCCESS) return std::nullopt;
    return vmMetrics(statistics, pageSize);
}

VMMetrics NativeSystemMetrics::vmMetrics(const platform::vm_statistics64& statistics, platform::vm_size_t pageSize) {
    const double mibPerPage = static_cast<double>(pageSize) / kBytesPerMiB;
    VMMetrics metrics;
    metrics.wiredMB = roundedMiB(statistics.wire_count, mibPerPage);
    metrics.activeMB = roundedMiB(statistics.active_count, mibPerPage);
    metrics.compressorMB = roundedMiB(statistics.compressor_page_count, mibPerPage);
    metrics.inactiveMB = roundedMiB(statistics.inactive_count, mibPerPage);
    metrics.unusedMB = roundedMiB(statistics.free_count, mibPerPage);
    // Adds the rounded parts, so the total agrees with the three figures beside it: 1.4, 1.4 and
    // 1.4 MiB give 3, not 4.
    metrics.usedMB = metrics.wiredMB + metrics.activeMB + metrics.compressorMB;
    return metrics;
}

} // namespace qvn
