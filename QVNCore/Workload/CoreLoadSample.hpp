#pragma once
// How busy each logical CPU was between two readings of the host's tick
// counters.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace qvn {

// Ticks since boot, one entry per logical CPU in the host's order. `busy` is
// user + system + nice; `total` adds idle.
struct CoreTickSample {
    std::vector<std::uint64_t> busy;
    std::vector<std::uint64_t> total;
    bool operator==(const CoreTickSample&) const = default;
};

struct CoreLoadSample {
    std::vector<double> fractions; // each in 0...1
    std::vector<int> perfLevels;   // 0 performance, 1 efficiency, -1 unknown
    std::chrono::system_clock::time_point timestamp;

    // 0 when there are no CPUs.
    double average() const;
    std::size_t coreCount() const { return fractions.size(); }

    bool operator==(const CoreLoadSample&) const = default;
};

namespace CoreLoadCalculator {

// The busy share of each CPU between two readings; nothing without an
// earlier reading or when the number of CPUs changed. A CPU whose total did
// not advance (an idle interval or a counter that went back) reports its
// average since boot as of the earlier reading.
std::optional<std::vector<double>> fractions(const std::optional<CoreTickSample>& previous,
                                             const CoreTickSample& current);

} // namespace CoreLoadCalculator

} // namespace qvn
