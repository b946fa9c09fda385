#pragma once
// The body of one sample, apart from the sampler's own state: the process
// records read once each, grouped by label into apps and bare binaries,
// with CPU rates against the previous sample and the origins of bare
// binaries.

#include "QVNCore/Workload/BundleIdentity.hpp"
#include "QVNCore/Workload/ProcessOriginWalk.hpp"
#include "QVNCore/Workload/SampleAccumulator.hpp"

#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qvn::SampleBuilder {

// Fills `records` afresh (keeping its room) with every readable process of
// pid 2 or more outside `protectedPids`.
void readRecords(const ProcessListing& listing, const std::set<pid_t>& protectedPids, RecordTable& records);

// Metadata of a bundle path; the sampler answers from its cache.
using MetadataLookup = std::function<BundleMetadata(const std::string& bundlePath)>;

struct Groups {
    std::map<std::string, Accumulator> byName;
    // Only processes that got a label, by ascending pid: the next sample's
    // previous CPU figures.
    std::vector<std::pair<pid_t, std::uint64_t>> cpuByPid;
};

// Groups every labelled record and gives bare binaries their origins,
// asking the listing for parents through one cache.
Groups group(const RecordTable& records, const ProcessListing& listing, const std::optional<PreviousSample>& previous,
             std::chrono::system_clock::time_point now, const MetadataLookup& metadata);

// Largest memMB first; a RAM size below 1 MB counts as 1.
std::vector<SampledApp> sampledApps(const std::map<std::string, Accumulator>& groups, std::int64_t ramMB);

} // namespace qvn::SampleBuilder
