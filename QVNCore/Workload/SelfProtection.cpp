/*
 * Climbs parent links from the running process through the given listing, gathering the pids that
 * freeze and kill must spare.
 */
#include "QVNCore/Workload/SelfProtection.hpp"

#include <unistd.h>

namespace qvn::SelfProtection {

std::set<pid_t> pids(const ProcessListing& listing) {
    pid_t current = ::getpid();
    std::set<pid_t> protectedPids{current};
    for (int step = 0; step < maxAncestors; ++step) {
        const std::optional<pid_t> parent = listing.parent(current);
        // Pids 0 and 1 end the climb without being added.
        if (!parent || *parent < 2 || protectedPids.contains(*parent)) break;
        protectedPids.insert(*parent);
        current = *parent;
    }
    return protectedPids;
}

} // namespace qvn::SelfProtection
