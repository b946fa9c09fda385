#include "QVNCore/Workload/SampleBuilder.hpp"

#include "QVNCore/Workload/ProcessLabel.hpp"

#include <algorithm>
#include <string_view>

namespace qvn::SampleBuilder {

namespace {

Accumulator startGroup(const ProcessLabel& label) {
    Accumulator group;
    group.name = label.name;
    group.kind = label.kind == ProcessLabel::Kind::binary ? "bin" : "app";
    return group;
}

bool isMainExecutable(std::string_view path, std::string_view bundlePath, std::string_view executable) {
    constexpr std::string_view executables = "/Contents/MacOS/";
    if (!path.starts_with(bundlePath)) return false;
    path.remove_prefix(bundlePath.size());
    return path.starts_with(executables) && path.substr(executables.size()) == executable;
}

// Bundle identifier and main-executable priority, from the process's own
// bundle; the app's other processes (helpers, renderers) do not count as main.
void noteBundle(Accumulator& group, const ProcessRecord& record, const MetadataLookup& lookup) {
    const std::optional<std::string> bundlePath = BundleIdentity::bundlePath(record.path);
    if (!bundlePath) return;
    const BundleMetadata metadata = lookup(*bundlePath);
    if (!group.bundleId) group.bundleId = metadata.identifier;
    if (metadata.executable && isMainExecutable(record.path, *bundlePath, *metadata.executable)) {
        group.mainPriority = record.priority;
    }
}

void addOrigins(std::map<std::string, Accumulator>& groups, const RecordTable& records, const ProcessListing& listing) {
    ParentCache parents(listing, records);
    for (auto& [name, group] : groups) {
        if (group.kind != "bin") continue;
        std::vector<ProcessOrigin> origins;
        origins.reserve(group.pids.size());
        for (const pid_t pid : group.pids) origins.push_back(originOf(pid, records, parents));
        group.origins = mergeOrigins(origins);
    }
}

} // namespace

void readRecords(const ProcessListing& listing, const std::set<pid_t>& protectedPids, RecordTable& records) {
    records.fill(listing, listing.allPids(), [&](pid_t pid) { return pid >= 2 && !protectedPids.contains(pid); });
}

Groups group(const RecordTable& records, const ProcessListing& listing, const std::optional<PreviousSample>& previous,
             std::chrono::system_clock::time_point now, const MetadataLookup& metadata) {
    Groups groups;
    groups.cpuByPid.reserve(records.size());
    for (const ProcessRecord& record : records) {
        if (record.path.empty()) continue;
        std::optional<ProcessLabel> label = ProcessFilter::label(record.path);
        if (!label) continue;
        groups.cpuByPid.emplace_back(record.pid, record.cpuTimeNanos); // records come in pid order
        auto found = groups.byName.find(label->name);
        if (found == groups.byName.end()) {
            Accumulator started = startGroup(*label);
            found = groups.byName.emplace(std::move(label->name), std::move(started)).first;
        }
        Accumulator& group = found->second;
        if (label->kind == ProcessLabel::Kind::app) noteBundle(group, record, metadata);
        group.add(record, cpuPercent(record, previous, now));
    }
    addOrigins(groups.byName, records, listing);
    return groups;
}

std::vector<SampledApp> sampledApps(const std::map<std::string, Accumulator>& groups, std::int64_t ramMB) {
    std::vector<SampledApp> apps;
    apps.reserve(groups.size());
    for (const auto& [name, group] : groups) apps.push_back(group.sampledApp(std::max<std::int64_t>(ramMB, 1)));
    std::stable_sort(apps.begin(), apps.end(),
                     [](const SampledApp& a, const SampledApp& b) { return a.memMB > b.memMB; });
    return apps;
}

} // namespace qvn::SampleBuilder
