#pragma once
// Per-CPU load from the host's per-processor tick counters. Each reading is
// compared with the one before it, so the first reading of a reader, and the
// first after the number of CPUs changed, gives nothing.

#include "QVNCore/Workload/CoreLoadReading.hpp"

#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qvn {

class NativeCoreLoadReader final : public CoreLoadReading {
public:
    // Reads the sizes of the performance and efficiency levels once.
    NativeCoreLoadReader();

    // Safe from any thread: concurrent readings each compare against a
    // distinct earlier one.
    std::optional<CoreLoadSample> sample() override;

    // The level of each of `cpuCount` CPUs, performance CPUs first: 0, then
    // 1, then -1 for any beyond the two levels or for all without counts.
    static std::vector<int> perfLevels(std::size_t cpuCount, std::optional<std::pair<int, int>> perfCounts);

private:
    std::mutex lock_;
    // (performance, efficiency) logical CPUs; nothing on a single-level host.
    std::optional<std::pair<int, int>> perfCounts_;
    std::optional<CoreTickSample> previous_;
};

} // namespace qvn
