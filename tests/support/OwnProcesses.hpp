#pragma once
// The machine's process table cut down to the given processes, so a sampler
// sees only a test's own apps and nothing else on the machine can be
// slowed or paused.

#include "QVNCore/Workload/ProcessListing.hpp"

#include <sys/types.h>

#include <optional>
#include <set>
#include <vector>

namespace qvn::testing {

class OwnProcesses final : public ProcessListing {
public:
    explicit OwnProcesses(std::set<pid_t> pids) : pids_(std::move(pids)) {}
    std::vector<pid_t> allPids() const override {
        std::vector<pid_t> listed;
        for (const pid_t pid : machine_.allPids()) {
            if (pids_.contains(pid)) listed.push_back(pid);
        }
        return listed;
    }
    std::optional<ProcessRecord> record(pid_t pid) const override {
        return pids_.contains(pid) ? machine_.record(pid) : std::nullopt;
    }
    std::optional<pid_t> parent(pid_t pid) const override { return machine_.parent(pid); }

private:
    std::set<pid_t> pids_;
    LibprocProcessListing machine_;
};

} // namespace qvn::testing
