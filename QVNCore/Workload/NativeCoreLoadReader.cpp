/*
 * Samples the load of the logical CPUs by comparing two readings of the host's tick counters.
 * sample takes a reading with readTicks, swaps it into previous_ under the lock and passes old and
 * new to CoreLoadCalculator. The CPU levels come from counts read once at construction and are
 * assigned by position.
 */
#include "QVNCore/Workload/NativeCoreLoadReader.hpp"

#include "platform/MachHost.hpp"
#include "platform/MachProcessorInfo.hpp"

#include <cstdint>
#include <utility>
#include <vector>

namespace qvn {
namespace {

namespace os = platform;

std::optional<std::int32_t> readLogicalCpus(const char* name) {
    std::int32_t value = 0;
    std::size_t size = sizeof value;
    // The call sets size to the bytes it wrote, so a value of another width is rejected instead of
    // being used half filled.
    if (os::sysctlbyname(name, &value, &size, nullptr, 0) != 0 || size != sizeof value) return std::nullopt;
    return value;
}

std::optional<std::pair<int, int>> readPerfCounts() {
    const auto performance = readLogicalCpus("hw.perflevel0.logicalcpu");
    const auto efficiency = readLogicalCpus("hw.perflevel1.logicalcpu");
    if (!performance || !efficiency || *performance < 1 || *efficiency < 1) return std::nullopt;
    return std::pair{*performance, *efficiency};
}

// The counters lie in one flat array, CPU_STATE_MAX of them per CPU, so the caller must have
// checked its length against cpuCount.
CoreTickSample ticksFrom(const os::integer_t* counters, os::natural_t cpuCount) {
    CoreTickSample ticks;
    ticks.busy.reserve(cpuCount);
    ticks.total.reserve(cpuCount);
    for (std::size_t cpu = 0; cpu < cpuCount; ++cpu) {
        const auto counter = [&](int state) {
            return std::uint64_t{static_cast<std::uint32_t>(counters[cpu * os::CPU_STATE_MAX + state])};
        };
        const std::uint64_t busy =
            counter(os::CPU_STATE_USER) + counter(os::CPU_STATE_SYSTEM) + counter(os::CPU_STATE_NICE);
        ticks.busy.push_back(busy);
        ticks.total.push_back(busy + counter(os::CPU_STATE_IDLE));
    }
    return ticks;
}

std::optional<CoreTickSample> readTicks() {
    os::natural_t cpuCount = 0;
    os::processor_info_array_t counters = nullptr;
    os::mach_msg_type_number_t counterCount = 0;
    const os::kern_return_t result = os::host_processor_info(os::mach_host_self(), os::PROCESSOR_CPU_LOAD_INFO,
                                                             &cpuCount, &counters, &counterCount);
    if (counters == nullptr) return std::nullopt;
    std::optional<CoreTickSample> ticks;
    // The product is taken in 64 bits so that it cannot overflow and let a short array through.
    if (result == os::KERN_SUCCESS && cpuCount != 0 &&
        std::uint64_t{counterCount} >= std::uint64_t{cpuCount} * os::CPU_STATE_MAX) {
        ticks = ticksFrom(counters, cpuCount);
    }
    // The host call places the array in this task's memory and leaves its release to the caller,
    // so it is released even when the reading was rejected.
    os::vm_deallocate(os::mach_task_self(), reinterpret_cast<os::vm_address_t>(counters),
                      os::vm_size_t{counterCount} * sizeof(os::integer_t));
    return ticks;
}

} // namespace

// With 10 CPUs and counts (6, 2), CPUs 0 to 5 get 0, 6 and 7 get 1, and 8 and 9 keep -1.
std::vector<int> NativeCoreLoadReader::perfLevels(std::size_t cpuCount, std::optional<std::pair<int, int>> perfCounts) {
    std::vector<int> levels(cpuCount, -1);
    if (!perfCounts) return levels;
    const auto [performance, efficiency] = *perfCounts;
    for (std::size_t cpu = 0; cpu < cpuCount; ++cpu) {
        const auto index = static_cast<std::int64_t>(cpu);
        if (index < performance) {
            levels[cpu] = 0;
        } else if (index < std::int64_t{performance} + efficiency) {
            levels[cpu] = 1;
        }
    }
    return levels;
}

NativeCoreLoadReader::NativeCoreLoadReader() : perfCounts_(readPerfCounts()) {}

std::optional<CoreLoadSample> NativeCoreLoadReader::sample() {
    auto ticks = readTicks();
    if (!ticks) return std::nullopt;
    std::lock_guard guard(lock_);
    // The new reading becomes the base even when fractions gives nothing, so a changed CPU count
    // costs one sample and not the later ones.
    auto earlier = std::exchange(previous_, std::move(ticks));
    auto fractions = CoreLoadCalculator::fractions(earlier, *previous_);
    if (!fractions) return std::nullopt;
    // Taken before fractions is moved from, since the initializers below run left to right.
    const std::size_t cpuCount = fractions->size();
    return CoreLoadSample{std::move(*fractions), perfLevels(cpuCount, perfCounts_), std::chrono::system_clock::now()};
}

} // namespace qvn
