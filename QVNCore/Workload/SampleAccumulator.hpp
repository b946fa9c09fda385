#pragma once
// The figures of one group (an app or a bare binary) gathered process by
// process during a sample, and how one process's CPU use is reckoned.

#include "QVNCore/Workload/ProcessListing.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvn {

// Cumulative CPU time per pid as the last sample saw it, in ascending pid
// order: one flat block per sample rather than a node per process.
struct PreviousSample {
    std::chrono::system_clock::time_point date;
    std::vector<std::pair<pid_t, std::uint64_t>> cpuByPid;
};

// Percent of one core: the rate since `previous` when it knows the pid, is
// more than 0.2 s old and the counter has not gone backwards (a reused pid);
// else the average over the process's life once it is older than a second;
// else 0.
double cpuPercent(const ProcessRecord& record, const std::optional<PreviousSample>& previous,
                  std::chrono::system_clock::time_point now);

struct Accumulator {
    std::string name;
    std::optional<std::string> bundleId;
    std::string kind; // "app" or "bin", fixed by the group's first process
    std::vector<pid_t> pids;
    std::uint64_t memBytes = 0;
    double cpu = 0;
    std::int64_t total = 0;
    std::int64_t stopped = 0;
    std::int64_t knownPriority = 0;
    std::int64_t eco = 0;
    std::optional<std::int32_t> mainPriority; // the bundle's main executable
    std::vector<ProcessOrigin> origins;
    // A sampler keeps its groups from one sample to the next, so that their
    // texts and lists keep their room: whether this sample has seen the
    // group, and a bundle identifier for it.
    bool sampled = false;
    bool bundleIdSeen = false;

    // Empties the figures for a new sample, keeping the name.
    void restart(std::string_view startKind);
    // The first identifier a process of the group names is the group's.
    void noteBundleId(const std::optional<std::string>& identifier);
    void add(const ProcessRecord& record, double cpuPercent);
    // `ramMB` is at least 1.
    SampledApp sampledApp(std::int64_t ramMB) const;
    // The same into `app`, whose texts and lists keep their room.
    void fill(SampledApp& app, std::int64_t ramMB) const;
};

} // namespace qvn
