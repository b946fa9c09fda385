#include "QVNCore/Workload/ProcessOriginWalk.hpp"

#include "QVNCore/Workload/PathComponents.hpp"
#include "QVNCore/Workload/ProcessLabel.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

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
    const std::string_view last = lastPathComponent(record.path);
    if (last.empty()) return {"unknown", "system"};
    return {std::string(last), "system"};
}

ProcessOrigin withChain(ProcessOrigin origin, std::vector<std::string> chain) {
    origin.chain = std::move(chain);
    return origin;
}

// The pids of one walk: the process and at most maxOriginAncestors more.
class Visited {
public:
    explicit Visited(pid_t first) { add(first); }
    bool contains(pid_t pid) const {
        const auto end = pids_.begin() + static_cast<std::ptrdiff_t>(count_);
        return std::find(pids_.begin(), end, pid) != end;
    }
    void add(pid_t pid) { pids_[count_++] = pid; }

private:
    std::array<pid_t, maxOriginAncestors + 1> pids_{};
    std::size_t count_ = 0;
};

} // namespace

std::optional<pid_t> ParentCache::parent(pid_t pid) {
    if (records_ != nullptr) {
        const ProcessRecord* record = records_->find(pid);
        if (record != nullptr && record->parentPid) return record->parentPid;
    }
    const auto known = parents_.find(pid);
    if (known != parents_.end()) return known->second;
    return parents_.emplace(pid, listing_.parent(pid)).first->second;
}

ProcessOrigin originOf(pid_t pid, const RecordTable& records, ParentCache& parents) {
    Visited visited(pid);
    std::vector<std::string> chain;
    std::optional<ProcessOrigin> fallback;
    std::optional<pid_t> ancestor = parents.parent(pid);
    for (int examined = 0; ancestor;) {
        if (*ancestor < 2) {
            chain.emplace_back("launchd");
            return withChain(fallback.value_or(ProcessOrigin{"launchd", "system", {}, 1, {}}), std::move(chain));
        }
        const ProcessRecord* record = records.find(*ancestor);
        if (visited.contains(*ancestor) || record == nullptr) break;
        visited.add(*ancestor);
        AncestorName named = nameOf(*record);
        chain.push_back(named.name);
        if (named.kind == "app") return ProcessOrigin{std::move(named.name), "app", std::move(chain), 1, {*ancestor}};
        if (!fallback && named.name != "launchd") {
            fallback = ProcessOrigin{named.name, named.kind, {}, 1, {*ancestor}};
        }
        if (++examined == maxOriginAncestors) break;
        ancestor = parents.parent(*ancestor);
    }
    if (fallback) return withChain(std::move(*fallback), std::move(chain));
    std::string last = chain.empty() ? "unknown" : chain.back();
    return ProcessOrigin{std::move(last), "system", std::move(chain), 1, {}};
}

std::vector<ProcessOrigin> mergeOrigins(const std::vector<ProcessOrigin>& origins) {
    std::vector<ProcessOrigin> merged;
    for (const ProcessOrigin& origin : origins) {
        auto same = std::find_if(merged.begin(), merged.end(),
                                 [&](const ProcessOrigin& known) { return known.name == origin.name; });
        if (same == merged.end()) {
            merged.push_back(ProcessOrigin{origin.name, origin.kind, origin.chain, 0, {}});
            same = std::prev(merged.end());
        }
        same->count += origin.count;
        same->pids.insert(same->pids.end(), origin.pids.begin(), origin.pids.end());
    }
    for (ProcessOrigin& origin : merged) {
        std::sort(origin.pids.begin(), origin.pids.end());
        origin.pids.erase(std::unique(origin.pids.begin(), origin.pids.end()), origin.pids.end());
    }
    std::sort(merged.begin(), merged.end(), [](const ProcessOrigin& a, const ProcessOrigin& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.name < b.name;
    });
    return merged;
}

} // namespace qvn
