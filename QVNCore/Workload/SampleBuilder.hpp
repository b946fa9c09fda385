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
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace qvn::SampleBuilder {

// Fills `records` afresh (keeping its room) with every readable process of
// pid 2 or more outside `protectedPids`.
void readRecords(const ProcessListing& listing, const std::set<pid_t>& protectedPids, RecordTable& records);

// Metadata of a bundle path; the sampler answers from its cache.
using MetadataLookup = std::function<const BundleMetadata&(const std::string& bundlePath)>;

// The groups of the latest sample. Kept from one sample to the next, and
// filled again in place, they allocate nothing for a table that did not
// change.
struct Groups {
    std::map<std::string, Accumulator, std::less<>> byName;
    // Only processes that got a label, by ascending pid: the next sample's
    // previous CPU figures.
    std::vector<std::pair<pid_t, std::uint64_t>> cpuByPid;
    // Room for one process's label, its bundle path and one group's origins.
    std::string labelName;
    std::string bundlePath;
    std::vector<ProcessOrigin> walked;
};

// Groups every labelled record and gives bare binaries their origins,
// asking the listing for parents through one cache. Groups no record
// belongs to any more are dropped.
void group(const RecordTable& records, const ProcessListing& listing, const std::optional<PreviousSample>& previous,
           std::chrono::system_clock::time_point now, const MetadataLookup& metadata, Groups& groups);

// Into `apps`, largest memMB first; a RAM size below 1 MB counts as 1.
void sampledApps(const Groups& groups, std::int64_t ramMB, std::vector<SampledApp>& apps);

} // namespace qvn::SampleBuilder
