#pragma once
// The pids demoted on behalf of one caller (the thermal guard, Backpack
// Mode) that the rules store keeps in its bookkeeping outside every ruled
// tree. Each pin carries a stamp, so a promotion can tell a pin it found at
// its start from one that was renewed while it waited: only the former is
// dropped, and a pid pinned again stays pinned while it is still demoted.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <set>

namespace qvn {

class PinSet {
public:
    using Snapshot = std::map<pid_t, std::uint64_t>;

    void pin(pid_t pid) { stamps_[pid] = ++lastStamp_; }
    void unpin(pid_t pid) { stamps_.erase(pid); }
    void clear() { stamps_.clear(); }

    bool contains(pid_t pid) const { return stamps_.contains(pid); }
    bool empty() const { return stamps_.empty(); }
    std::set<pid_t> pids() const {
        std::set<pid_t> pids;
        for (const auto& entry : stamps_) pids.insert(entry.first);
        return pids;
    }

    Snapshot snapshot() const { return stamps_; }
    // True while the pid holds the very pin the snapshot saw.
    bool unchangedSince(const Snapshot& snapshot, pid_t pid) const {
        const auto now = stamps_.find(pid);
        const auto then = snapshot.find(pid);
        return now != stamps_.end() && then != snapshot.end() && now->second == then->second;
    }
    // Drops the pins the snapshot saw that nobody renewed since.
    void unpinUnchangedSince(const Snapshot& snapshot) {
        std::erase_if(stamps_, [&](const auto& entry) { return unchangedSince(snapshot, entry.first); });
    }

private:
    Snapshot stamps_;
    std::uint64_t lastStamp_ = 0;
};

} // namespace qvn
