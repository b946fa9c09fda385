#pragma once
// Finds a process together with all of its descendants.

#include <sys/types.h>

#include <unordered_map>
#include <unordered_set>

namespace qvn {

class ProcessTreeReading {
public:
    virtual ~ProcessTreeReading() = default;
    // The given pid and every process whose chain of parents leads to it;
    // always holds the given pid, also when no such process exists.
    virtual std::unordered_set<pid_t> descendants(pid_t root) const = 0;
};

// Reads the kernel's process table afresh on every call.
class LibprocProcessTree final : public ProcessTreeReading {
public:
    std::unordered_set<pid_t> descendants(pid_t root) const override;
    // pid -> parent pid of every listed process above pid 1.
    static std::unordered_map<pid_t, pid_t> parentMap();
    // The descendants of `root` in a given parent table; a cycle in the
    // table ends the walk instead of looping.
    static std::unordered_set<pid_t> descendantsIn(const std::unordered_map<pid_t, pid_t>& parents, pid_t root);
};

} // namespace qvn
