/*
 * Answers which processes hang below a given one: it takes a fresh table of parent links, turns it
 * round into lists of children and walks those in memory.
 */
#include "QVNCore/Process/ProcessTree.hpp"

#include "QVNCore/Process/PidList.hpp"
#include "platform/Libproc.hpp"

#include <vector>

namespace qvn {

std::unordered_set<pid_t> LibprocProcessTree::descendants(pid_t root) const {
    return descendantsIn(parentMap(), root);
}

std::unordered_map<pid_t, pid_t> LibprocProcessTree::parentMap() {
    std::unordered_map<pid_t, pid_t> parents;
    for (const pid_t pid : listAllPids()) {
        if (pid <= 1) continue;
        platform::BsdInfo info{};
        // A process that ended after the listing, or whose details cannot be read, does not fill
        // the whole structure and gets no entry.
        if (platform::proc_pidinfo(pid, platform::PROC_PIDTBSDINFO, 0, &info, sizeof info) == sizeof info) {
            parents[pid] = static_cast<pid_t>(info.pbi_ppid);
        }
    }
    return parents;
}

std::unordered_set<pid_t> LibprocProcessTree::descendantsIn(const std::unordered_map<pid_t, pid_t>& parents,
                                                            pid_t root) {
    std::unordered_map<pid_t, std::vector<pid_t>> children;
    for (const auto& [pid, parent] : parents) children[parent].push_back(pid);

    std::unordered_set<pid_t> found{root};
    std::vector<pid_t> stack{root};
    while (!stack.empty()) {
        const pid_t current = stack.back();
        stack.pop_back();
        const auto entry = children.find(current);
        if (entry == children.end()) continue;
        for (const pid_t child : entry->second) {
            // Only a pid not met before is pushed. With 5 as parent of 6 and 6 as parent of 5, the
            // walk from 5 adds 6, finds 5 already present and ends.
            if (found.insert(child).second) stack.push_back(child);
        }
    }
    return found;
}

} // namespace qvn
