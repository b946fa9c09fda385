#include "QVNCore/Workload/ProcessOriginWalk.hpp"

#include "QVNCore/Workload/PathComponents.hpp"
#include "QVNCore/Workload/ProcessLabel.hpp"

#include <algorithm>
#include <set>
#include <string>

namespace qvn {

namespace {

struct AncestorName {
    std::string name;
    std::string kind;
};

AncestorName nameOf(const ProcessRecord& record) {
    if (const auto label = ProcessFilter::label(record.path)) {
        return {label->name, std::string(toString(label->kind))};
    }
    const auto components = pathComponents(record.path);
    if (components.empty() || components.back().empty()) return {"unknown", "system"};
    return {std::string(components.back()), "system"};
}

ProcessOrigin withChain(ProcessOrigin origin, const std::vector<std::string>& chain) {
    origin.chain = chain;
    return origin;
}

} // namespace

std::optional<pid_t> ParentCache::parent(pid_t pid) {
    const auto known = parents_.find(pid);
    if (known != parents_.end()) return known->second;
    return parents_.emplace(pid, listing_.parent(pid)).first->second;
}

ProcessOrigin originOf(pid_t pid, const RecordMap& records, ParentCache& parents) {
    std::set<pid_t> visited{pid};
    std::vector<std::string> chain;
    std::optional<ProcessOrigin> fallback;
    std::optional<pid_t> ancestor = parents.parent(pid);
    for (int examined = 0; ancestor;) {
        if (*ancestor < 2) {
            chain.emplace_back("launchd");
            return withChain(fallback.value_or(ProcessOrigin{"launchd", "system", {}, 1, {}}), chain);
        }
        const auto record = records.find(*ancestor);
        if (visited.contains(*ancestor) || record == records.end()) break;
        visited.insert(*ancestor);
        AncestorName named = nameOf(record->second);
        chain.push_back(named.name);
        if (named.kind == "app") return ProcessOrigin{named.name, "app", chain, 1, {*ancestor}};
        if (!fallback && named.name != "launchd") {
            fallback = ProcessOrigin{named.name, named.kind, {}, 1, {*ancestor}};
        }
        if (++examined == maxOriginAncestors) break;
        ancestor = parents.parent(*ancestor);
    }
    if (fallback) return withChain(*fallback, chain);
    return ProcessOrigin{chain.empty() ? "unknown" : chain.back(), "system", chain, 1, {}};
}

std::vector<ProcessOrigin> mergeOrigins(const std::vector<ProcessOrigin>& origins) {
    std::vector<ProcessOrigin> merged;
    std::map<std::string, std::set<pid_t>> pidsByName;
    for (const ProcessOrigin& origin : origins) {
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const ProcessOrigin& known) { return known.name == origin.name; });
        if (same == merged.end()) {
            merged.push_back(ProcessOrigin{origin.name, origin.kind, origin.chain, 0, {}});
            same = std::prev(merged.end());
        }
        same->count += origin.count;
        pidsByName[origin.name].insert(origin.pids.begin(), origin.pids.end());
    }
    for (ProcessOrigin& origin : merged) {
        const std::set<pid_t>& pids = pidsByName[origin.name];
        origin.pids.assign(pids.begin(), pids.end());
    }
    std::sort(merged.begin(), merged.end(), [](const ProcessOrigin& a, const ProcessOrigin& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.name < b.name;
    });
    return merged;
}

} // namespace qvn
