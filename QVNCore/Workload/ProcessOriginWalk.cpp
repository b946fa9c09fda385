/*
 * Walks up from a process through its ancestors, writing each name into the chain, until it meets
 * an app, launchd, a gap in the records, a repeated pid or the depth limit. The nearest ancestor
 * not called "launchd" is remembered on the way and used if no app turns up. ParentCache supplies
 * each step's parent, and settle() writes the result. mergeOrigins() then folds the origins of
 * several processes into one entry per name.
 */
#include "QVNCore/Workload/ProcessOriginWalk.hpp"

#include "QVNCore/Workload/PathComponents.hpp"
#include "QVNCore/Workload/ProcessLabel.hpp"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

namespace qvn {

namespace {

// Writes the ancestor's name into `name`; answers its kind.
std::string_view nameOf(const ProcessRecord& record, std::string& name) {
    // A process the label rules hide still needs a name in the chain, so it takes its file name,
    // or "unknown" for an empty path, with the kind "system".
    if (const auto kind = ProcessFilter::label(record.path, name)) return toString(*kind);
    const std::string_view last = lastPathComponent(record.path);
    name.assign(last.empty() ? std::string_view("unknown") : last);
    return "system";
}

// The origin a walk settles on; its name is an entry of the chain, or a
// fixed text.
struct Found {
    std::string_view name;
    std::string_view kind;
    std::optional<pid_t> pid;
};

void settle(ProcessOrigin& into, const Found& found, std::vector<std::string>& chain, std::size_t length) {
    into.name.assign(found.name);
    into.kind.assign(found.kind);
    into.count = 1;
    into.pids.clear();
    if (found.pid) into.pids.push_back(*found.pid);
    // `length` is at most the chain's size, so this only drops entries left from an earlier,
    // longer walk.
    chain.resize(length);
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
    // Room for 13 pids: the starting one and 12 ancestors. add() does not check bounds; the walk's
    // own limit keeps it within them.
    std::array<pid_t, maxOriginAncestors + 1> pids_{};
    std::size_t count_ = 0;
};

} // namespace

std::optional<pid_t> ParentCache::parent(pid_t pid) {
    // A record without a parent falls through to the cache and the listing, just like a pid with
    // no record.
    if (records_ != nullptr) {
        const ProcessRecord* record = records_->find(pid);
        if (record != nullptr && record->parentPid) return record->parentPid;
    }
    const auto known = parents_.find(pid);
    if (known != parents_.end()) return known->second;
    // An absent parent is stored as well, so a process that cannot be read is not asked about
    // again.
    return parents_.emplace(pid, listing_.parent(pid)).first->second;
}

ProcessOrigin originOf(pid_t pid, const RecordTable& records, ParentCache& parents) {
    ProcessOrigin origin;
    originOf(pid, records, parents, origin);
    return origin;
}

void originOf(pid_t pid, const RecordTable& records, ParentCache& parents, ProcessOrigin& into) {
    Visited visited(pid);
    std::vector<std::string>& chain = into.chain;
    std::size_t length = 0;
    // The chain keeps its texts' room: an entry is reused before one is added.
    const auto next = [&]() -> std::string& {
        if (length == chain.size()) chain.emplace_back();
        return chain[length++];
    };
    // An index, not a reference: adding to the chain may move its strings.
    std::optional<std::size_t> fallback; // the chain entry of the nearest named process
    std::string_view fallbackKind;
    pid_t fallbackPid = 0;
    std::optional<pid_t> ancestor = parents.parent(pid);
    for (int examined = 0; ancestor;) {
        // Pid 0 or 1 is the top of the tree. The chain gets "launchd" as its last entry, but a
        // named process met earlier still wins as the origin.
        if (*ancestor < 2) {
            next() = "launchd";
            const Found found = fallback ? Found{chain[*fallback], fallbackKind, fallbackPid}
                                         : Found{"launchd", "system", std::nullopt};
            return settle(into, found, chain, length);
        }
        const ProcessRecord* record = records.find(*ancestor);
        // The visited check ends a loop in the parent links, which would otherwise put the same
        // processes into the chain again and again.
        if (visited.contains(*ancestor) || record == nullptr) break;
        visited.add(*ancestor);
        std::string& name = next();
        const std::string_view kind = nameOf(*record, name);
        // An app wins even over a nearer named process: with parent "zsh" and grandparent "Editor"
        // as an app, the origin is "Editor" and the chain is "zsh", "Editor".
        if (kind == "app") return settle(into, {name, kind, *ancestor}, chain, length);
        if (!fallback && name != "launchd") {
            fallback = length - 1;
            fallbackKind = kind;
            fallbackPid = *ancestor;
        }
        // After the twelfth ancestor the walk gives up and settles on what it has.
        if (++examined == maxOriginAncestors) break;
        ancestor = parents.parent(*ancestor);
    }
    if (fallback) return settle(into, {chain[*fallback], fallbackKind, fallbackPid}, chain, length);
    // With no fallback, every name in the chain was "launchd", so the result here is "launchd", or
    // "unknown" when not one ancestor could be examined.
    const std::string_view last = length == 0 ? std::string_view("unknown") : std::string_view(chain[length - 1]);
    settle(into, {last, "system", std::nullopt}, chain, length);
}

std::vector<ProcessOrigin> mergeOrigins(const std::vector<ProcessOrigin>& origins) {
    std::vector<ProcessOrigin> merged;
    mergeOrigins(origins, origins.size(), merged);
    return merged;
}

// `count` must not exceed the number of origins. The first `used` entries of `merged` are results;
// those behind them are leftovers, overwritten as new names appear and cut off at the end.
void mergeOrigins(const std::vector<ProcessOrigin>& origins, std::size_t count, std::vector<ProcessOrigin>& merged) {
    std::size_t used = 0;
    for (auto origin = origins.begin(); origin != origins.begin() + static_cast<std::ptrdiff_t>(count); ++origin) {
        const auto end = merged.begin() + static_cast<std::ptrdiff_t>(used);
        auto same = std::find_if(merged.begin(), end, [&](const ProcessOrigin& known) { return known.name == origin->name; });
        if (same == end) {
            if (used == merged.size()) merged.emplace_back();
            // Found again from the start, since emplace_back may have moved the entries.
            same = merged.begin() + static_cast<std::ptrdiff_t>(used++);
            same->name = origin->name;
            same->kind = origin->kind;
            same->chain = origin->chain;
            // Starts from zero because the lines below add this origin's own count and pids, the
            // same way as for a name already known.
            same->count = 0;
            same->pids.clear();
        }
        same->count += origin->count;
        same->pids.insert(same->pids.end(), origin->pids.begin(), origin->pids.end());
    }
    merged.resize(used);
    for (ProcessOrigin& origin : merged) {
        // unique() removes only neighbours, hence the sort first. Two origins that both hold pid
        // 40 end with a count of 2 and a single pid.
        std::sort(origin.pids.begin(), origin.pids.end());
        origin.pids.erase(std::unique(origin.pids.begin(), origin.pids.end()), origin.pids.end());
    }
    // Names are unique by now, so the tie-break leaves no two entries in an undefined order.
    std::sort(merged.begin(), merged.end(), [](const ProcessOrigin& a, const ProcessOrigin& b) {
        if (a.count != b.count) return a.count > b.count;
        return a.name < b.name;
    });
}

} // namespace qvn
