#pragma once
// Who launched a bare binary's process: the nearest app among its
// ancestors, else the nearest named process, else launchd or whatever the
// walk last saw. The walk sees only the sample's own records, so it stops
// at processes left out of the sample (this program's protected chain).

#include "QVNCore/Workload/ProcessListing.hpp"
#include "QVNCore/Workload/RecordTable.hpp"
#include "QVNCore/Workload/SampleSnapshot.hpp"

#include <map>
#include <optional>
#include <vector>

namespace qvn {

// Takes a pid's parent from its record when the record holds one, else asks
// the listing at most once, remembering "none" too. Lives for one sample.
class ParentCache {
public:
    explicit ParentCache(const ProcessListing& listing) : listing_(listing) {}
    ParentCache(const ProcessListing& listing, const RecordTable& records) : listing_(listing), records_(&records) {}
    std::optional<pid_t> parent(pid_t pid);

private:
    const ProcessListing& listing_;
    const RecordTable* records_ = nullptr;
    std::map<pid_t, std::optional<pid_t>> parents_;
};

inline constexpr int maxOriginAncestors = 12;

// An origin with a count of 1.
ProcessOrigin originOf(pid_t pid, const RecordTable& records, ParentCache& parents);
// The same into `into`, whose texts keep their room.
void originOf(pid_t pid, const RecordTable& records, ParentCache& parents, ProcessOrigin& into);

// One origin per name, the first of a name giving its kind and chain;
// largest count first, then by name.
std::vector<ProcessOrigin> mergeOrigins(const std::vector<ProcessOrigin>& origins);
// The same of the first `count` origins, into `merged`, whose entries keep
// their room.
void mergeOrigins(const std::vector<ProcessOrigin>& origins, std::size_t count, std::vector<ProcessOrigin>& merged);

} // namespace qvn
