/*
 * Reads the process table once into records, picks out the processes whose executable belongs to a
 * known harness, and makes one session of each that has no ancestor with the same harness. Per
 * root, session() then gathers the process tree, the working folder, the launching app and the
 * memory sum. Parents, trees and folders are asked of the readers after the records were taken, so
 * a pid may be missing from the table, and the lookups by tree member or ancestor accept a miss.
 */
#include "QVNCore/Agents/AgentSessionReader.hpp"

#include "QVNCore/Agents/AgentProjectPath.hpp"

#include <algorithm>
#include <cmath>
#include <set>

namespace qvn {
namespace {

// Parent walks stop after this many steps, so a scan's cost stays bounded.
constexpr int kMaxAncestors = 32;

// Shows `visit` the ancestors of `pid`, nearest first, until it answers
// true; the walk ends at a missing parent, one below pid 2, a loop, or after
// the bound.
template <class Visit>
bool anyAncestor(const ProcessListing& listing, pid_t pid, Visit visit) {
    // Seeding the set with the start pid makes a chain that leads back to it count as a loop: for
    // 50 -> 40 -> 50 the second insert of 50 fails and the walk ends.
    std::set<pid_t> seen{pid};
    pid_t current = pid;
    for (int step = 0; step < kMaxAncestors; ++step) {
        const std::optional<pid_t> parent = listing.parent(current);
        if (!parent || *parent < 2 || !seen.insert(*parent).second) return false;
        if (visit(*parent)) return true;
        current = *parent;
    }
    return false;
}

RecordTable readRecords(const ProcessListing& listing) {
    RecordTable records;
    for (const pid_t pid : listing.allPids()) {
        // Pids 0 and 1 are the kernel and launchd, which are never agents. A process that yields
        // no record is left out of the scan.
        if (pid < 2) continue;
        if (auto record = listing.record(pid)) records.insert(std::move(*record));
    }
    return records;
}

std::map<pid_t, AgentHarness> harnessProcesses(const RecordTable& records) {
    std::map<pid_t, AgentHarness> harnesses;
    for (const ProcessRecord& record : records) {
        if (record.path.empty()) continue;
        if (const auto harness = detectHarness(record.path)) harnesses.emplace(record.pid, *harness);
    }
    return harnesses;
}

// Sums the bytes first and rounds once, to the nearest: two processes of 0.4 MiB give 1, where
// rounding each would give 0. A pid without a record adds nothing.
std::int64_t mebibytesOf(const std::vector<pid_t>& pids, const RecordTable& records) {
    std::uint64_t bytes = 0;
    for (const pid_t pid : pids) {
        if (const ProcessRecord* record = records.find(pid)) bytes += record->footprintBytes;
    }
    return std::llround(static_cast<double>(bytes) / 1'048'576.0);
}

// A missing start sorts before a known one. Two missing or two equal starts fall through to the
// root pid, which is unique within a scan, so the order is total.
bool startsEarlier(const AgentSession& a, const AgentSession& b) {
    if (a.startedAt != b.startedAt) return !a.startedAt || (b.startedAt && *a.startedAt < *b.startedAt);
    return a.rootPid < b.rootPid;
}

} // namespace

std::vector<AgentSession> LibprocAgentSessionReader::sessions() const {
    const RecordTable records = readRecords(listing_);
    const std::map<pid_t, AgentHarness> harnesses = harnessProcesses(records);
    std::vector<AgentSession> found;
    for (const auto& [pid, harness] : harnesses) {
        // A harness process below another of the same harness is a helper of that session. One
        // below a different harness still gets a session of its own.
        if (isNested(pid, harness, harnesses)) continue;
        // The dereference holds because the keys of harnesses were taken from these same records.
        found.push_back(session(pid, *records.find(pid), harness, records));
    }
    std::stable_sort(found.begin(), found.end(), startsEarlier);
    return found;
}

bool LibprocAgentSessionReader::isNested(pid_t pid, AgentHarness harness,
                                         const std::map<pid_t, AgentHarness>& harnesses) const {
    return anyAncestor(listing_, pid, [&](pid_t ancestor) {
        const auto found = harnesses.find(ancestor);
        return found != harnesses.end() && found->second == harness;
    });
}

AgentSession LibprocAgentSessionReader::session(pid_t root, const ProcessRecord& record, AgentHarness harness,
                                                const RecordTable& records) const {
    AgentSession session;
    session.rootPid = root;
    session.startedAt = record.startedAt;
    session.id = AgentSession::identifier(root, record.startedAt);
    session.harness = harness;
    session.executable = record.path;
    const std::unordered_set<pid_t> tree = tree_.descendants(root);
    session.pids.assign(tree.begin(), tree.end());
    // The set has no defined order; sorting gives the same pid list for the same tree.
    std::sort(session.pids.begin(), session.pids.end());
    // An unreadable folder goes on as an empty path, so the session is still listed.
    session.projectPath = AgentProjectPath::canonical(cwd_.cwd(root).value_or(""));
    session.projectName = AgentProjectPath::name(session.projectPath);
    // Needs the project path set above, since the folder can itself be a sign of the launching
    // app.
    LaunchingApp source = sourceApp(root, records, session.projectPath);
    session.sourceName = std::move(source.name);
    session.sourceBundleId = std::move(source.bundleId);
    session.memoryMB = mebibytesOf(session.pids, records);
    return session;
}

LaunchingApp LibprocAgentSessionReader::sourceApp(pid_t rootPid, const RecordTable& records,
                                                  std::string_view projectPath) const {
    // The environment may hold secrets: it lives only for this statement.
    if (auto app = LaunchingApps::fromSigns(environment_.environment(rootPid), projectPath)) return *app;

    const auto enclosingAt = [&](pid_t pid) -> std::optional<LaunchingApp> {
        const ProcessRecord* record = records.find(pid);
        if (record == nullptr) return std::nullopt;
        return LaunchingApps::enclosing(record->path);
    };
    std::optional<LaunchingApp> app = enclosingAt(rootPid);
    if (!app) {
        // The visitor stores its result in app as it answers, so the walk stops at the nearest
        // ancestor inside a bundle. An ancestor without a record counts as outside every bundle
        // and the walk goes on.
        anyAncestor(listing_, rootPid, [&](pid_t ancestor) { return (app = enclosingAt(ancestor)).has_value(); });
    }
    return app.value_or(LaunchingApps::launchd());
}

} // namespace qvn
