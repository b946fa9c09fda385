// The store's demotions on behalf of its callers and the file that lists
// every pid it holds at eco, so that a start after a crash can undo them.

#include "QVNCore/Workload/RulesStore.hpp"

#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Support/Json.hpp"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <exception>

namespace qvn {

Task<int> RulesStore::applyPids(std::vector<pid_t> pids, RuleMode mode, bool keep) {
    return applyAndPin(std::move(pids), mode, keep ? PinTarget::pinned : PinTarget::none);
}

Task<int> RulesStore::applyBackpackPids(std::vector<pid_t> pids, RuleMode mode) {
    return applyAndPin(std::move(pids), mode, PinTarget::backpack);
}

Task<int> RulesStore::applyAndPin(std::vector<pid_t> pids, RuleMode mode, PinTarget target) {
    const auto alive = lifetime_.ref(*this);
    const std::uint64_t epoch = restoreEpoch_;
    const bool settled = co_await untilSettled();
    if (alive.expired() || !settled || epoch != restoreEpoch_) co_return 0;

    const std::set<pid_t> unique(pids.begin(), pids.end());
    int changed = 0;
    for (const pid_t pid : unique) {
        if (pid < 2 || pid == ::getpid() || pid == ::getppid()) continue;
        const bool applied = co_await run(mode, pid);
        if (alive.expired()) co_return changed;
        if (applied) {
            lastApplied_[pid] = mode;
            recordPin(pid, target);
            ++changed;
        }
        // A restoreAll() began: what landed stays recorded for it to undo.
        if (epoch != restoreEpoch_) break;
    }
    saveApplied();
    co_return changed;
}

void RulesStore::recordPin(pid_t pid, PinTarget target) {
    if (target == PinTarget::pinned) {
        pinned_.pin(pid);
    } else {
        pinned_.unpin(pid);
    }
    if (target == PinTarget::backpack) {
        backpackPinned_.pin(pid);
    } else {
        backpackPinned_.unpin(pid);
    }
}

Task<void> RulesStore::promotePinned() { return promote(&RulesStore::pinned_); }

Task<void> RulesStore::promoteBackpackPinned() { return promote(&RulesStore::backpackPinned_); }

// Works on the pins found at the start. A pid pinned again or re-applied
// while its run was under way keeps what that later operation recorded: the
// two runs may land in either order, and a pid recorded at eco is the safe
// side, since it stays listed for the crash restoration.
Task<void> RulesStore::promote(PinSet RulesStore::*pins) {
    if ((this->*pins).empty()) co_return;
    const auto alive = lifetime_.ref(*this);
    const std::uint64_t epoch = restoreEpoch_;
    const PinSet::Snapshot found = (this->*pins).snapshot();
    for (const auto& entry : found) {
        const pid_t pid = entry.first;
        const bool applied = co_await run(RuleMode::full, pid);
        if (alive.expired()) co_return;
        if (applied && (this->*pins).unchangedSince(found, pid)) lastApplied_[pid] = RuleMode::full;
        if (epoch != restoreEpoch_) {
            saveApplied();
            co_return;
        }
    }
    (this->*pins).unpinUnchangedSince(found);
    saveApplied();
}

// Every taskpolicy run of the store goes through here, so that restoreAll()
// can wait for the runs under way. A run that throws applied nothing.
Task<bool> RulesStore::run(RuleMode mode, pid_t pid) {
    const auto alive = lifetime_.ref(*this);
    const std::shared_ptr<TaskpolicyRunning> runner = runner_;
    ++runsUnderWay_;
    bool applied = false;
    try {
        applied = co_await runner->apply(mode, pid);
    } catch (const std::exception&) {
    }
    if (alive.expired()) co_return false;
    if (--runsUnderWay_ == 0) changed_.wakeAll();
    co_return applied;
}

void RulesStore::saveApplied() {
    nlohmann::json eco = nlohmann::json::object();
    for (const auto& [pid, mode] : lastApplied_) {
        if (mode == RuleMode::eco) eco[std::to_string(pid)] = toString(mode);
    }
    const std::string content = toCompactJson(eco);
    if (lastSavedApplied_ == content) return;
    try {
        saveStateFile(appliedURL_, content);
        lastSavedApplied_ = content;
    } catch (const std::exception& error) {
        lastError_ = std::string("core-applied write failed: ") + error.what();
    }
}

} // namespace qvn
