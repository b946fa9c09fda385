/*
 * Turns process records into sorted app rows, in three steps: readRecords fills the table, group
 * gathers its records by label, and sampledApps writes a row per group. Groups outlive a sample,
 * so their sampled flag tells which ones the current records touched: group clears it, the first
 * matching record restarts the figures and sets it, and groups still unmarked are erased.
 */
#include "QVNCore/Workload/SampleBuilder.hpp"

#include "QVNCore/Workload/ProcessLabel.hpp"

#include <algorithm>
#include <string_view>

namespace qvn::SampleBuilder {

namespace {

bool isMainExecutable(std::string_view path, std::string_view bundlePath, std::string_view executable) {
    constexpr std::string_view executables = "/Contents/MacOS/";
    if (!path.starts_with(bundlePath)) return false;
    path.remove_prefix(bundlePath.size());
    // For the bundle /Applications/Foo.app and the executable Foo, only
    // /Applications/Foo.app/Contents/MacOS/Foo passes; a helper nested deeper leaves a longer
    // remainder.
    return path.starts_with(executables) && path.substr(executables.size()) == executable;
}

// Bundle identifier and main-executable priority, from the process's own
// bundle; the app's other processes (helpers, renderers) do not count as main.
void noteBundle(Accumulator& group, const ProcessRecord& record, const MetadataLookup& lookup, std::string& bundlePath) {
    if (!BundleIdentity::bundlePath(record.path, bundlePath)) return;
    const BundleMetadata& metadata = lookup(bundlePath);
    group.noteBundleId(metadata.identifier);
    if (metadata.executable && isMainExecutable(record.path, bundlePath, *metadata.executable)) {
        // With several instances running, the last record wins; a negative priority makes
        // coreState fall back to counting.
        group.mainPriority = record.priority;
    }
}

Accumulator& groupNamed(Groups& groups, std::string_view name, ProcessLabel::Kind kind) {
    auto found = groups.byName.find(name);
    if (found == groups.byName.end()) {
        found = groups.byName.emplace(std::string(name), Accumulator{}).first;
        found->second.name = name;
    }
    Accumulator& group = found->second;
    // restart sets the flag, so only the group's first record in a sample empties it; a later one
    // of the other kind joins without changing the kind.
    if (!group.sampled) group.restart(kind == ProcessLabel::Kind::binary ? "bin" : "app");
    return group;
}

// A group this sample did not see is gone; one whose processes named no
// bundle identifier has none.
void dropUnsampled(Groups& groups) {
    std::erase_if(groups.byName, [](const auto& entry) { return !entry.second.sampled; });
    for (auto& [name, group] : groups.byName) {
        if (!group.bundleIdSeen) group.bundleId.reset();
    }
}

void addOrigins(Groups& groups, const RecordTable& records, const ProcessListing& listing) {
    ParentCache parents(listing, records);
    std::vector<ProcessOrigin>& walked = groups.walked;
    for (auto& [name, group] : groups.byName) {
        if (group.kind != "bin") continue;
        // The scratch list only grows, so leftovers of a larger group may follow this one's
        // entries; hence the count passed to mergeOrigins.
        if (walked.size() < group.pids.size()) walked.resize(group.pids.size());
        for (std::size_t index = 0; index < group.pids.size(); ++index) {
            originOf(group.pids[index], records, parents, walked[index]);
        }
        mergeOrigins(walked, group.pids.size(), group.origins);
    }
}

} // namespace

void readRecords(const ProcessListing& listing, const std::set<pid_t>& protectedPids, RecordTable& records) {
    records.fill(listing, listing.allPids(), [&](pid_t pid) { return pid >= 2 && !protectedPids.contains(pid); });
}

void group(const RecordTable& records, const ProcessListing& listing, const std::optional<PreviousSample>& previous,
           std::chrono::system_clock::time_point now, const MetadataLookup& metadata, Groups& groups) {
    for (auto& [name, group] : groups.byName) group.sampled = false;
    groups.cpuByPid.clear();
    groups.cpuByPid.reserve(records.size());
    for (const ProcessRecord& record : records) {
        if (record.path.empty()) continue;
        const std::optional<ProcessLabel::Kind> kind = ProcessFilter::label(record.path, groups.labelName);
        if (!kind) continue;
        groups.cpuByPid.emplace_back(record.pid, record.cpuTimeNanos); // records come in pid order
        Accumulator& group = groupNamed(groups, groups.labelName, *kind);
        if (*kind == ProcessLabel::Kind::app) noteBundle(group, record, metadata, groups.bundlePath);
        group.add(record, cpuPercent(record, previous, now));
    }
    // Goes first, so that no origins are walked for vanished groups, whose pids date from an
    // earlier sample.
    dropUnsampled(groups);
    addOrigins(groups, records, listing);
}

void sampledApps(const Groups& groups, std::int64_t ramMB, std::vector<SampledApp>& apps) {
    apps.resize(groups.byName.size());
    auto app = apps.begin();
    // fill divides by the RAM size, so 0 must not reach it.
    for (const auto& [name, group] : groups.byName) group.fill(*app++, std::max<std::int64_t>(ramMB, 1));
    // Rows start in the map's name order, which a stable sort keeps among equal memMB, so ties do
    // not swap places between samples.
    std::stable_sort(apps.begin(), apps.end(),
                     [](const SampledApp& a, const SampledApp& b) { return a.memMB > b.memMB; });
}

} // namespace qvn::SampleBuilder
