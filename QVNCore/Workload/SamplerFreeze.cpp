// Freezing an app's process tree and resuming it.

#include "QVNCore/Workload/Sampler.hpp"

#include "QVNCore/Workload/SelfProtection.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace qvn {

namespace {

constexpr int kFreezePasses = 4;
// How long one freeze waits in all for its stops to show (below); judging
// sooner would undo a freeze that was about to hold.
constexpr auto kStopShowing = std::chrono::seconds(1);

// Linux shows a stop only once the stopped process has been scheduled, which
// on a loaded machine can take hundreds of milliseconds; the process state
// is judged only after waiting for it, bounded by `deadline`.
template <class Settled>
void waitUntilAll(const std::vector<pid_t>& pids, Settled settled, std::chrono::steady_clock::time_point deadline) {
    auto pause = std::chrono::microseconds(50);
    while (!std::all_of(pids.begin(), pids.end(), settled)) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(2000));
    }
}

FreezeOutcome failure(std::string message) { return {false, 0, std::move(message)}; }

} // namespace

FreezeOutcome Sampler::freezeNow(SampledApp app) {
    const std::string& name = app.name;
    if (!isPauseable(name)) return failure(name + " is protected");
    std::vector<pid_t> roots = rootsOf(app);
    if (roots.empty()) return failure(name + " is not running");
    if (anyProtected(roots)) return failure(name + " is protected");
    std::optional<std::vector<pid_t>> tree = stopTree(name, std::move(roots));
    if (!tree) return failure("could not freeze every part of " + name + "; nothing was frozen");

    const auto procs = static_cast<int>(tree->size());
    const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(readers_.clock().time_since_epoch());
    FrozenEntry entry{std::move(*tree), at.count(), app.memMB};
    noteStarts(entry);
    frozen_[name] = std::move(entry);
    saveFrozenApps();
    return {true, procs, std::nullopt};
}

// Stops in passes, since a process may start a child while its parent is
// being stopped. What cannot be stopped within the passes undoes the whole
// freeze, so no app is left half frozen by us; a process that was stopped
// before stays stopped.
std::optional<std::vector<pid_t>> Sampler::stopTree(const std::string& name, std::vector<pid_t> roots) {
    std::set<pid_t> stoppedBefore;
    std::set<pid_t> signalled;
    const auto deadline = std::chrono::steady_clock::now() + kStopShowing;
    const auto settled = [this](pid_t pid) { return isStopped(pid) || !isAlive(pid); };
    for (int pass = 0; pass < kFreezePasses; ++pass) {
        std::vector<pid_t> tree = currentTree(name, roots);
        std::vector<pid_t> targets;
        if (pass == 0) {
            for (const pid_t pid : stoppedAmong(tree)) stoppedBefore.insert(pid);
            targets = tree;
        } else {
            std::copy_if(tree.begin(), tree.end(), std::back_inserter(targets),
                         [this](pid_t pid) { return isAlive(pid) && !isStopped(pid); });
        }
        if (targets.empty()) return tree;
        send(targets, SIGSTOP);
        signalled.insert(targets.begin(), targets.end());
        waitUntilAll(targets, settled, deadline);
    }
    std::vector<pid_t> tree = currentTree(name, roots);
    if (std::all_of(tree.begin(), tree.end(), settled)) {
        return tree;
    }
    std::vector<pid_t> resume;
    std::set_difference(signalled.begin(), signalled.end(), stoppedBefore.begin(), stoppedBefore.end(),
                        std::back_inserter(resume));
    send(resume, SIGCONT);
    return std::nullopt;
}

std::vector<pid_t> Sampler::currentTree(const std::string& name, std::vector<pid_t>& roots) {
    if (std::vector<pid_t> live = pidsNamed(name); !live.empty()) roots = std::move(live);
    return processTree(roots);
}

FreezeOutcome Sampler::thawNamed(std::string name, std::optional<std::vector<SampledApp>> liveApps) {
    // The processes that are the app now: those running under its name and
    // those the caller lists for it that are still what the sample saw.
    std::set<pid_t> own;
    for (const pid_t pid : pidsNamed(name)) own.insert(pid);
    if (liveApps) {
        const auto live = std::find_if(liveApps->begin(), liveApps->end(),
                                       [&](const SampledApp& app) { return app.name == name; });
        if (live != liveApps->end()) {
            std::copy_if(live->pids.begin(), live->pids.end(), std::inserter(own, own.end()),
                         [this](pid_t pid) { return sampledAs(pid); });
        }
    }
    const auto entry = frozen_.find(name);
    if (own.empty() && (entry == frozen_.end() || entry->second.pids.empty())) {
        frozen_.erase(name);
        saveFrozenApps();
        return {true, 0, std::nullopt};
    }

    // Of the recorded processes, only those that still are the frozen ones:
    // a pid that has passed to another process since is not ours to resume.
    std::set<pid_t> roots = own;
    if (entry != frozen_.end()) {
        for (const pid_t pid : stillFrozen(entry->second)) roots.insert(pid);
    }
    const std::set<pid_t> held = heldByOtherApps(name, own);
    std::vector<pid_t> tree;
    for (const pid_t pid : processTree({roots.begin(), roots.end()})) {
        if (!held.contains(pid)) tree.push_back(pid);
    }
    const int procs = send(tree, SIGCONT);
    std::vector<pid_t> groups;
    for (const pid_t group : processGroupsToResume(tree, held)) groups.push_back(-group);
    send(groups, SIGCONT);
    if (const std::vector<pid_t> stopped = stoppedAmong(tree); !stopped.empty()) {
        send(stopped, SIGCONT);
        if (const std::vector<pid_t> still = stoppedAmong(tree); !still.empty()) {
            return {false, procs, std::to_string(still.size()) + " process(es) in " + name + " are still stopped"};
        }
    }
    frozen_.erase(name);
    saveFrozenApps();
    // Nothing reached: what was recorded has ended.
    return {procs > 0, procs, std::nullopt};
}

// Another frozen app's stopped processes that are not the thawed app's own,
// as when one app was started by the other or both by one launcher: they
// stay stopped, as the list of frozen apps still says.
std::set<pid_t> Sampler::heldByOtherApps(const std::string& name, const std::set<pid_t>& own) const {
    std::set<pid_t> held;
    for (const auto& [other, entry] : frozen_) {
        if (other == name) continue;
        for (const pid_t pid : entry.pids) {
            if (!own.contains(pid) && isStopped(pid)) held.insert(pid);
        }
    }
    return held;
}

// A process stopped from a terminal (or by job control) resumes only when
// its whole group is continued. A group is continued only when its leader is
// one of the members, so that no process group we never froze (a stopped
// job whose child took a recorded pid, say) is resumed with them. The groups
// of this program and of every process that launched it are spared: those
// are the shell, terminal or launcher we run under, which no freeze or kill
// ever touched. So are the groups of the `held` processes, which a group
// signal would resume.
std::set<pid_t> Sampler::processGroupsToResume(const std::vector<pid_t>& members,
                                               const std::set<pid_t>& held) const {
    std::set<pid_t> spared{::getpgrp()};
    for (const pid_t pid : SelfProtection::pids(*readers_.listing)) {
        if (const std::optional<pid_t> group = readers_.processGroup(pid)) spared.insert(*group);
    }
    for (const pid_t pid : held) {
        if (const std::optional<pid_t> group = readers_.processGroup(pid)) spared.insert(*group);
    }
    std::set<pid_t> groups;
    for (const pid_t member : members) {
        if (readers_.processGroup(member) == member && !spared.contains(member)) groups.insert(member);
    }
    return groups;
}

FreezeOutcome Sampler::thawListed(std::vector<pid_t> pids, std::string name) {
    std::erase_if(pids, [](pid_t pid) { return pid < 2; });
    if (pids.empty()) return failure(name + " is not running");
    SampledApp listed{name, std::nullopt, "bin", 0, 0, 0, static_cast<std::int64_t>(pids.size()), pids,
                      true, false, "unknown", {}};
    const FreezeOutcome outcome = thawNamed(name, std::vector<SampledApp>{std::move(listed)});
    if (!outcome.ok) return outcome;
    forgetEverywhere({pids.begin(), pids.end()});
    saveFrozenApps();
    return outcome;
}

int Sampler::thawEverything(std::optional<std::vector<SampledApp>> liveApps) {
    std::set<std::string> names;
    for (const auto& [name, entry] : frozen_) names.insert(name);
    if (liveApps) {
        for (const SampledApp& app : *liveApps) {
            if (app.frozen || app.partial) names.insert(app.name);
        }
    }
    int thawed = 0;
    for (const std::string& name : names) {
        if (thawNamed(name, liveApps).ok) ++thawed;
    }
    return thawed;
}

} // namespace qvn
