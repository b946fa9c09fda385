/*
 * Adds up the processes of one group and turns the sums into a table row. In each sample a group
 * goes through restart, then noteBundleId and add for its processes, then fill, which only reads
 * the totals. The CPU figure that add sums is reckoned beforehand, per process, by cpuPercent.
 */
#include "QVNCore/Workload/SampleAccumulator.hpp"

#include <algorithm>
#include <cmath>

namespace qvn {

namespace {

constexpr std::int32_t stoppedStatus = 4;
// Darwin's background band: below it a process runs on the efficiency cores.
constexpr std::int32_t ecoPriorityLimit = 6;

double seconds(std::chrono::system_clock::duration duration) {
    return std::chrono::duration<double>(duration).count();
}

std::string coreState(const Accumulator& group) {
    // The main executable's priority, where known, decides alone, so helpers in the background
    // band cannot make an app look partial.
    if (group.mainPriority && *group.mainPriority >= 0) {
        return *group.mainPriority < ecoPriorityLimit ? "eco" : "full";
    }
    // Eco is held against all processes, not just those of known priority: two eco and one unknown
    // give "partial".
    if (group.eco == 0) return group.knownPriority == 0 ? "unknown" : "full";
    return group.eco == group.total ? "eco" : "partial";
}

} // namespace

double cpuPercent(const ProcessRecord& record, const std::optional<PreviousSample>& previous,
                  std::chrono::system_clock::time_point now) {
    if (previous) {
        const auto& known = previous->cpuByPid;
        const auto stored = std::lower_bound(known.begin(), known.end(), record.pid,
                                             [](const auto& entry, pid_t pid) { return entry.first < pid; });
        const bool found = stored != known.end() && stored->first == record.pid;
        const double elapsed = seconds(now - previous->date);
        // The counters are unsigned, so their order is checked before subtracting; otherwise the
        // difference would wrap to a huge rate. 1.5e9 ns more over 2 s gives 75.
        if (found && elapsed > 0.2 && record.cpuTimeNanos >= stored->second) {
            return 100.0 * (static_cast<double>(record.cpuTimeNanos - stored->second) / 1e9) / elapsed;
        }
    }
    if (record.startedAt) {
        const double age = seconds(now - *record.startedAt);
        if (age > 1.0) return 100.0 * (static_cast<double>(record.cpuTimeNanos) / 1e9) / age;
    }
    return 0;
}

void Accumulator::add(const ProcessRecord& record, double cpuPercent) {
    pids.push_back(record.pid);
    memBytes += record.footprintBytes;
    cpu += cpuPercent;
    ++total;
    if (record.status == stoppedStatus) ++stopped;
    if (record.priority >= 0) {
        ++knownPriority;
        if (record.priority < ecoPriorityLimit) ++eco;
    }
}

void Accumulator::restart(std::string_view startKind) {
    kind.assign(startKind);
    pids.clear();
    memBytes = 0;
    cpu = 0;
    total = 0;
    stopped = 0;
    knownPriority = 0;
    eco = 0;
    mainPriority.reset();
    sampled = true;
    // The old identifier stays in bundleId so that its text can be reused; until noteBundleId sets
    // this flag again, it is a leftover.
    bundleIdSeen = false;
}

void Accumulator::noteBundleId(const std::optional<std::string>& identifier) {
    if (bundleIdSeen || !identifier) return;
    bundleIdSeen = true;
    if (bundleId) {
        *bundleId = *identifier;
    } else {
        bundleId = identifier;
    }
}

SampledApp Accumulator::sampledApp(std::int64_t ramMB) const {
    SampledApp app;
    fill(app, ramMB);
    return app;
}

void Accumulator::fill(SampledApp& app, std::int64_t ramMB) const {
    app.name = name;
    // Assigned into a text, which then keeps some room to spare for the
    // longer identifier of the app this place holds next time.
    if (bundleId && !app.bundleId) app.bundleId.emplace();
    app.bundleId = bundleId;
    app.kind = kind;
    app.memMB = std::llround(static_cast<double>(memBytes) / (1 << 20));
    // Keeps one decimal: 512 of 16384 MB times 1000 is 31.25, rounded to 31, so 3.1.
    app.memPercent = std::round(static_cast<double>(app.memMB) / static_cast<double>(ramMB) * 1000) / 10;
    app.cpu = std::round(std::max(cpu, 0.0) * 10) / 10;
    app.processCount = total;
    app.pids = pids;
    std::sort(app.pids.begin(), app.pids.end());
    // Without the second test a group with no processes would count as frozen.
    app.frozen = stopped == total && stopped > 0;
    app.partial = stopped > 0 && stopped < total;
    app.core = coreState(*this);
    app.origins = origins;
}

} // namespace qvn
