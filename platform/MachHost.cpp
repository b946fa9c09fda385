/*
 * Answers Mach host statistics and named sysctl queries from files the Linux kernel provides.
 * Nothing is cached, so each query reads its source again. host_statistics64 gathers page counters
 * and folds them into the Mach fields, while sysctlbyname picks a reader by name and hands the
 * value to `answer`, which applies one set of size rules to every name. When a source file cannot
 * be read, the call fails instead of reporting zeros.
 */
#include "platform/MachHost.hpp"

#include "platform/AppleSMC.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace qvn::platform {
namespace {

// The one valid host: mach_host_self hands it out, and the calls that take a host refuse other
// values.
constexpr host_t kHostPort = 1;

// The whole text has to be the number: "12x", an empty text and a value beyond 64 bits give
// nothing.
std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The counters of /proc/vmstat the statistics are made from.
struct VMCounters {
    // Optional because its absence is how fillVMStatistics notices that the file gave no usable
    // reading. The other counters count as 0 when the kernel does not list them.
    std::optional<std::uint64_t> freePages;
    std::uint64_t activeAnon = 0;
    std::uint64_t activeFile = 0;
    std::uint64_t inactiveAnon = 0;
    std::uint64_t inactiveFile = 0;
    std::uint64_t unevictable = 0;
    std::uint64_t slabUnreclaimable = 0;
    std::uint64_t pageTablePages = 0;
    std::uint64_t kernelStackKiB = 0;
    std::uint64_t zspages = 0;

    void note(std::string_view name, std::uint64_t value) {
        if (name == "nr_free_pages") freePages = value;
        else if (name == "nr_active_anon") activeAnon = value;
        else if (name == "nr_active_file") activeFile = value;
        else if (name == "nr_inactive_anon") inactiveAnon = value;
        else if (name == "nr_inactive_file") inactiveFile = value;
        else if (name == "nr_unevictable") unevictable = value;
        else if (name == "nr_slab_unreclaimable") slabUnreclaimable = value;
        else if (name == "nr_page_table_pages") pageTablePages = value;
        else if (name == "nr_kernel_stack") kernelStackKiB = value;
        else if (name == "nr_zspages") zspages = value;
    }
};

// Read line by line into one buffer: the file has some two hundred
// counters, and a sample reads it each time.
VMCounters kernelVMCounters() {
    VMCounters counters;
    std::ifstream file("/proc/vmstat");
    std::string line;
    while (std::getline(file, line)) {
        const std::string_view text(line);
        const std::size_t space = text.find(' ');
        if (space == std::string_view::npos) continue;
        std::string_view value = text.substr(space + 1);
        value.remove_prefix(std::min(value.find_first_not_of(' '), value.size()));
        while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
        // Lines whose value is not a plain unsigned number are passed over.
        if (const auto number = parseUnsigned(value)) counters.note(text.substr(0, space), *number);
    }
    return counters;
}

// Counts beyond 32 bits stay at 4294967295 instead of wrapping round to a small number.
std::uint32_t clampedPages(std::uint64_t pages) {
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(pages, std::numeric_limits<std::uint32_t>::max()));
}

std::uint64_t linuxPageSize() { return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)); }

// Linux has no wired count; what the kernel keeps resident for itself and
// what may never be paged out come closest. Kernel stacks are counted in KiB.
std::uint64_t wiredPages(const VMCounters& counters) {
    // With 4096-byte pages, 8192 KiB of kernel stacks are 8192 * 1024 / 4096 = 2048 pages. The
    // division comes last, so less than one page is lost to rounding.
    return counters.unevictable + counters.slabUnreclaimable + counters.pageTablePages +
           counters.kernelStackKiB * 1024 / linuxPageSize();
}

bool fillVMStatistics(vm_statistics64& statistics) {
    const VMCounters counters = kernelVMCounters();
    if (!counters.freePages) return false;
    statistics.free_count = clampedPages(*counters.freePages);
    // The sums are made in 64 bits and clamped afterwards, so adding two large counters cannot
    // wrap.
    statistics.active_count = clampedPages(counters.activeAnon + counters.activeFile);
    statistics.inactive_count = clampedPages(counters.inactiveAnon + counters.inactiveFile);
    statistics.wire_count = clampedPages(wiredPages(counters));
    // Pages held by zram and zswap's compressed pool.
    statistics.compressor_page_count = clampedPages(counters.zspages);
    return true;
}

std::optional<std::uint64_t> installedMemoryBytes() {
    std::ifstream file("/proc/meminfo");
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string name;
        std::string kibibytes;
        // The name keeps its colon and the unit is left unread: "MemTotal: 8000000 kB" gives
        // 8000000 * 1024 = 8192000000 bytes.
        if (fields >> name >> kibibytes && name == "MemTotal:") {
            const auto value = parseUnsigned(kibibytes);
            if (value) return *value * 1024;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The swap areas of /proc/swaps, whose sizes are in KiB. No area at all is
// a valid reading: no swap in use out of none.
std::optional<xsw_usage> swapUsage() {
    std::ifstream file("/proc/swaps");
    std::string line;
    // The first line holds the column headings. Failing to get even that means there is no
    // reading, which differs from a list with no areas.
    if (!std::getline(file, line)) return std::nullopt;
    xsw_usage usage{};
    while (std::getline(file, line)) {
        std::istringstream fields(line);
        std::string name, type, size, used;
        // One malformed line voids the whole reading, as a sum that misses an area would look
        // valid.
        if (!(fields >> name >> type >> size >> used)) return std::nullopt;
        const auto sizeKiB = parseUnsigned(size);
        const auto usedKiB = parseUnsigned(used);
        if (!sizeKiB || !usedKiB) return std::nullopt;
        usage.xsu_total += *sizeKiB * 1024;
        usage.xsu_used += *usedKiB * 1024;
    }
    // The values are unsigned; the minimum keeps the difference at 0 should more be used than
    // there is in total.
    usage.xsu_avail = usage.xsu_total - std::min(usage.xsu_used, usage.xsu_total);
    return usage;
}

// The size rules of sysctlbyname: without a buffer only the size is stored, and a buffer that is
// too small fails with ENOMEM, copying nothing and leaving `*oldlenp` as it was. The caller has
// made sure that `oldlenp` is not null.
int answer(const void* value, std::size_t size, void* oldp, std::size_t* oldlenp) {
    if (oldp == nullptr) {
        *oldlenp = size;
        return 0;
    }
    if (*oldlenp < size) {
        errno = ENOMEM;
        return -1;
    }
    std::memcpy(oldp, value, size);
    *oldlenp = size;
    return 0;
}

// Returns -1 so that it can stand as the other branch of a conditional. EIO marks a known name
// whose source gave no reading, while an unknown name ends in ENOENT.
int unavailable() {
    errno = EIO;
    return -1;
}

// The processor's name as the first "model name" line of /proc/cpuinfo
// gives it; nothing when there is none (some ARM kernels print none).
std::optional<std::string> cpuBrandString() {
    std::ifstream file("/proc/cpuinfo");
    std::string line;
    while (std::getline(file, line)) {
        const std::size_t colon = line.find(':');
        // Compares the first 10 characters, the length of "model name", because tabs may stand
        // between the name and the colon.
        if (colon == std::string::npos || line.compare(0, 10, "model name") != 0) continue;
        const std::size_t start = line.find_first_not_of(" \t", colon + 1);
        if (start == std::string::npos) return std::nullopt;
        return line.substr(start);
    }
    return std::nullopt;
}

// The kernel's identifier of this boot, new at every boot; nothing when it
// cannot be read.
std::optional<std::string> bootSessionId() {
    std::ifstream file("/proc/sys/kernel/random/boot_id");
    std::string line;
    if (!std::getline(file, line) || line.empty()) return std::nullopt;
    return line;
}

// Number of processors in a kernel CPU list such as "0-7,16,18-19".
std::optional<std::int32_t> countInCPUList(std::string_view list) {
    // Adds up the ranges between commas: "0-7,16,18-19" gives 8 + 1 + 2 = 11.
    std::int32_t count = 0;
    while (!list.empty() && list.front() != '\n') {
        const std::size_t comma = list.find(',');
        // Without a comma the position is npos and the range takes all that is left; the dash
        // below works the same way, leaving a single number as a range of one.
        std::string_view range = list.substr(0, comma);
        while (!range.empty() && (range.back() == '\n' || range.back() == ' ')) range.remove_suffix(1);
        const std::size_t dash = range.find('-');
        std::int32_t first = 0;
        const std::string_view low = range.substr(0, dash);
        if (std::from_chars(low.data(), low.data() + low.size(), first).ec != std::errc()) return std::nullopt;
        std::int32_t last = first;
        if (dash != std::string_view::npos) {
            const std::string_view high = range.substr(dash + 1);
            // A reversed range such as "7-0" is refused, as it would lower the count.
            if (std::from_chars(high.data(), high.data() + high.size(), last).ec != std::errc() || last < first) {
                return std::nullopt;
            }
        }
        count += last - first + 1;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
    }
    // An empty list is no answer rather than a count of 0.
    return count > 0 ? std::optional(count) : std::nullopt;
}

// Hybrid processors list their performance and their efficiency cores under
// two folders of their own; elsewhere both names are unknown, as on a Mac
// without performance levels.
std::optional<std::int32_t> perfLevelProcessors(std::string_view name) {
    const char* folder = name == "hw.perflevel0.logicalcpu"   ? "cpu_core"
                         : name == "hw.perflevel1.logicalcpu" ? "cpu_atom"
                                                              : nullptr;
    if (folder == nullptr) return std::nullopt;
    std::ifstream file(sysFolder() / "devices" / folder / "cpus");
    std::string list;
    if (!std::getline(file, list)) return std::nullopt;
    return countInCPUList(list);
}

} // namespace


host_t mach_host_self() { return kHostPort; }

kern_return_t host_statistics64(host_t host, int flavor, integer_t* info, mach_msg_type_number_t* count) {
    // `*count` is the caller's room, counted in integers rather than bytes. Less than the full
    // record is refused, not partly filled.
    if (host != kHostPort || flavor != HOST_VM_INFO64 || info == nullptr || count == nullptr ||
        *count < HOST_VM_INFO64_COUNT) {
        return KERN_INVALID_ARGUMENT;
    }
    // Filled in a zeroed local first, so the caller's buffer is written only on success and fields
    // without a Linux source read as 0.
    vm_statistics64 statistics{};
    if (!fillVMStatistics(statistics)) return KERN_FAILURE;
    std::memcpy(info, &statistics, sizeof statistics);
    *count = HOST_VM_INFO64_COUNT;
    return KERN_SUCCESS;
}

kern_return_t host_page_size(host_t host, vm_size_t* pageSize) {
    if (host != kHostPort || pageSize == nullptr) return KERN_INVALID_ARGUMENT;
    *pageSize = static_cast<vm_size_t>(linuxPageSize());
    return KERN_SUCCESS;
}

int sysctlbyname(const char* name, void* oldp, std::size_t* oldlenp, const void* newp, std::size_t newlen) {
    if (name == nullptr || oldlenp == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Nothing can be set. This comes before the name is looked at, so a write to an unknown name
    // also gives EPERM.
    if (newp != nullptr || newlen != 0) {
        errno = EPERM;
        return -1;
    }
    const std::string_view wanted(name);
    if (wanted == "hw.memsize") {
        const auto bytes = installedMemoryBytes();
        return bytes ? answer(&*bytes, sizeof *bytes, oldp, oldlenp) : unavailable();
    }
    if (wanted == "vm.swapusage") {
        const auto usage = swapUsage();
        return usage ? answer(&*usage, sizeof *usage, oldp, oldlenp) : unavailable();
    }
    if (wanted == "machdep.cpu.brand_string") {
        const auto brand = cpuBrandString();
        // A C string, its NUL counted, as the Mac answers it.
        return brand ? answer(brand->c_str(), brand->size() + 1, oldp, oldlenp) : unavailable();
    }
    if (wanted == "kern.bootsessionuuid") {
        const auto boot = bootSessionId();
        return boot ? answer(boot->c_str(), boot->size() + 1, oldp, oldlenp) : unavailable();
    }
    // Asked last because it takes any name: an unknown one and a machine without these core lists
    // both give nothing and fall through to ENOENT.
    if (const auto processors = perfLevelProcessors(wanted)) {
        return answer(&*processors, sizeof *processors, oldp, oldlenp);
    }
    errno = ENOENT;
    return -1;
}

} // namespace qvn::platform
