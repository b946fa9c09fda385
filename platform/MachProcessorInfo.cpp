/*
 * Turns the tick lines of the processor statistics file into Mach-style counter records, either
 * one per processor or one for the whole host. Both host calls check their arguments, open and
 * parse the file afresh, and share one parser, so the folding of columns is the same for both.
 * Nothing is cached between calls, and a caller's outputs are written only after parsing has
 * succeeded. The per-processor array is a fresh anonymous mapping owned by the caller, which is
 * why its release goes through munmap and not a heap function.
 */
#include "platform/MachProcessorInfo.hpp"

#include "platform/Environment.hpp"

#include <sys/mman.h>

#include <array>
#include <charconv>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn::platform {
namespace {

// Compared for equality in vm_deallocate and never handed to the kernel.
constexpr vm_map_t kTaskPort = 0x203;

// Well above any kernel's processor limit; a larger number is a damaged file.
constexpr std::size_t kMaxProcessors = 8192;

// /proc/stat columns after the name, in the kernel's order.
enum Column { user, nice, system, idle, iowait, irq, softirq, kColumnCount };

using Counters = std::array<natural_t, CPU_STATE_MAX>;

struct ProcessorLine {
    std::size_t index = 0;
    Counters counters{};
};

std::string procStatPath() {
    return nonEmptyEnvironmentValue(kProcStatFileVariable).value_or("/proc/stat");
}

// Consumes leading spaces and one decimal number, leaving the text at the character after it. The
// number must end at a space or at the end of the text, so "12x" is refused instead of being read
// as 12.
template <typename Number>
bool takeNumber(std::string_view& text, Number& value) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return false;
    text.remove_prefix(start);
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || (end != text.data() + text.size() && *end != ' ')) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// The counters after a line's name. Older kernels stop after idle; the
// columns they lack count as 0.
std::optional<Counters> parseCounters(std::string_view line) {
    std::array<std::uint64_t, kColumnCount> columns{};
    for (int column = 0; column < kColumnCount; ++column) {
        if (!takeNumber(line, columns[column])) {
            // The first four columns are required; from iowait on, the first unreadable column
            // ends the parse and leaves the rest at 0.
            if (column <= idle) return std::nullopt;
            break;
        }
    }
    // Truncation to 32 bits is the wrap a Mach counter makes.
    Counters counters{};
    counters[CPU_STATE_USER] = static_cast<natural_t>(columns[user]);
    counters[CPU_STATE_NICE] = static_cast<natural_t>(columns[nice]);
    // The sum is made in 64 bits and then cut. For "cpu1 100 5 30 900 20 2 3", system is 30 + 2 +
    // 3 = 35 and idle is 900 + 20 = 920.
    counters[CPU_STATE_SYSTEM] = static_cast<natural_t>(columns[system] + columns[irq] + columns[softirq]);
    counters[CPU_STATE_IDLE] = static_cast<natural_t>(columns[idle] + columns[iowait]);
    return counters;
}

std::optional<ProcessorLine> parseProcessorLine(std::string_view line) {
    line.remove_prefix(3);
    ProcessorLine parsed;
    // The bound must hold before readProcessors sizes its vector by this index, or one bad line
    // could demand a huge allocation.
    if (!takeNumber(line, parsed.index) || parsed.index >= kMaxProcessors) return std::nullopt;
    const auto counters = parseCounters(line);
    if (!counters) return std::nullopt;
    parsed.counters = *counters;
    return parsed;
}

// The first line, "cpu" and the sums over every processor.
std::optional<Counters> readHostTotals() {
    std::ifstream stream(procStatPath());
    std::string line;
    // The space after "cpu" tells the totals line from "cpu0".
    if (!std::getline(stream, line) || !line.starts_with("cpu ")) return std::nullopt;
    return parseCounters(std::string_view(line).substr(3));
}

bool isProcessorLine(std::string_view line) {
    return line.size() > 3 && line.starts_with("cpu") && line[3] >= '0' && line[3] <= '9';
}

// Indexed by processor number; nothing when the file cannot be read, holds
// a damaged processor line or lists none.
std::optional<std::vector<Counters>> readProcessors() {
    std::ifstream stream(procStatPath());
    if (!stream) return std::nullopt;
    std::vector<Counters> processors;
    std::string line;
    while (std::getline(stream, line)) {
        if (!isProcessorLine(line)) continue;
        const auto parsed = parseProcessorLine(line);
        if (!parsed) return std::nullopt;
        // Growing fills skipped entries with zeros: cpu0 followed by cpu2 gives three entries,
        // with entry 1 all zero.
        if (parsed->index >= processors.size()) processors.resize(parsed->index + 1);
        processors[parsed->index] = parsed->counters;
    }
    // Reaching the end of the file sets only the eof and fail bits, so bad() singles out a real
    // read error.
    if (stream.bad() || processors.empty()) return std::nullopt;
    return processors;
}

} // namespace

vm_map_t mach_task_self() {
    return kTaskPort;
}

kern_return_t host_processor_info(host_t host, processor_flavor_t flavor, natural_t* processorCount,
                                  processor_info_array_t* info, mach_msg_type_number_t* infoCount) {
    if (host != mach_host_self() || flavor != PROCESSOR_CPU_LOAD_INFO || processorCount == nullptr || info == nullptr ||
        infoCount == nullptr) {
        return KERN_INVALID_ARGUMENT;
    }
    const auto processors = readProcessors();
    if (!processors) return KERN_FAILURE;
    const std::size_t counters = processors->size() * CPU_STATE_MAX;
    // The length cannot be 0, which mmap would refuse, because readProcessors never returns an
    // empty list. Three processors need 12 counters, 48 bytes.
    void* mapped = ::mmap(nullptr, counters * sizeof(integer_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                          -1, 0);
    if (mapped == MAP_FAILED) return KERN_RESOURCE_SHORTAGE;
    auto* array = static_cast<integer_t*>(mapped);
    for (std::size_t index = 0; index < processors->size(); ++index) {
        for (int state = 0; state < CPU_STATE_MAX; ++state) {
            array[index * CPU_STATE_MAX + state] = static_cast<integer_t>((*processors)[index][state]);
        }
    }
    *processorCount = static_cast<natural_t>(processors->size());
    *info = array;
    *infoCount = static_cast<mach_msg_type_number_t>(counters);
    return KERN_SUCCESS;
}

// `*count` is the caller's capacity on entry, so it is checked before anything is stored at
// `info`.
kern_return_t host_statistics(host_t host, int flavor, integer_t* info, mach_msg_type_number_t* count) {
    if (host != mach_host_self() || flavor != HOST_CPU_LOAD_INFO || info == nullptr || count == nullptr ||
        *count < HOST_CPU_LOAD_INFO_COUNT) {
        return KERN_INVALID_ARGUMENT;
    }
    const auto totals = readHostTotals();
    if (!totals) return KERN_FAILURE;
    for (int state = 0; state < CPU_STATE_MAX; ++state) info[state] = static_cast<integer_t>((*totals)[state]);
    *count = HOST_CPU_LOAD_INFO_COUNT;
    return KERN_SUCCESS;
}

kern_return_t vm_deallocate(vm_map_t task, vm_address_t address, vm_size_t size) {
    if (task != kTaskPort) return KERN_INVALID_ARGUMENT;
    // munmap rejects a zero length, so an empty release is answered here as a success.
    if (size == 0) return KERN_SUCCESS;
    return ::munmap(reinterpret_cast<void*>(address), size) == 0 ? KERN_SUCCESS : KERN_INVALID_ADDRESS;
}

} // namespace qvn::platform
