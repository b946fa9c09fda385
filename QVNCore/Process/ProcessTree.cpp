#include "QVNCore/Process/ProcessTree.hpp"

#include "platform/Libproc.hpp"

#include <array>
#include <vector>

namespace qvn {

std::unordered_set<pid_t> LibprocProcessTree::descendants(pid_t root) const {
    return descendantsIn(parentMap(), root);
}

std::unordered_map<pid_t, pid_t> LibprocProcessTree::parentMap() {
    // A fixed table: processes beyond 8192 are part of no tree.
    std::array<int, 8192> pids{};
    const int bytes = platform::proc_listpids(platform::PROC_ALL_PIDS, 0, pids.data(), sizeof pids);
    std::unordered_map<pid_t, pid_t> parents;
    if (bytes <= 0) return parents;
    const auto count = static_cast<std::size_t>(bytes) / sizeof(int);
    for (std::size_t index = 0; index < count; ++index) {
        const pid_t pid = pids[index];
        if (pid <= 1) continue;
        platform::BsdInfo info{};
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
            if (found.insert(child).second) stack.push_back(child);
        }
    }
    return found;
}

} // namespace qvn
