// The store's demotions on behalf of its callers and the file that lists
// every pid it holds at eco, so that a start after a crash can undo them.

#include "QVNCore/Workload/RulesStore.hpp"

#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/Json.hpp"

#include <unistd.h>

#include <exception>

namespace qvn {

Task<int> RulesStore::applyPids(std::vector<pid_t> pids, RuleMode mode, bool keep) {
    const std::set<pid_t> unique(pids.begin(), pids.end());
    int changed = 0;
    for (const pid_t pid : unique) {
        if (pid < 2 || pid == ::getpid() || pid == ::getppid()) continue;
        if (!co_await runner_.apply(mode, pid)) continue;
        lastApplied_[pid] = mode;
        if (keep) {
            pinned_.insert(pid);
        } else {
            pinned_.erase(pid);
        }
        backpackPinned_.erase(pid);
        ++changed;
    }
    saveApplied();
    co_return changed;
}

void RulesStore::saveApplied() {
    nlohmann::json eco = nlohmann::json::object();
    for (const auto& [pid, mode] : lastApplied_) {
        if (mode == RuleMode::eco) eco[std::to_string(pid)] = toString(mode);
    }
    const std::string content = toCompactJson(eco);
    if (lastSavedApplied_ == content) return;
    try {
        std::filesystem::create_directories(appliedURL_.parent_path());
        writeFileAtomically(appliedURL_, content);
        lastSavedApplied_ = content;
    } catch (const std::exception& error) {
        lastError_ = std::string("core-applied write failed: ") + error.what();
    }
}

} // namespace qvn
