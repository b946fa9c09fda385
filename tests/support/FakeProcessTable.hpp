#pragma once
// A process table held in memory for tests of code that reads processes
// through a ProcessListing. It counts how often each pid is read, so tests
// can tell a walk that reads too much from one that does not.

#include "QVNCore/Workload/ProcessListing.hpp"

#include <map>
#include <optional>
#include <set>

namespace qvn::testing {

class FakeProcessTable final : public ProcessListing {
public:
    // Listed and readable; `parent` absent when asking for it gives nothing.
    void add(const ProcessRecord& record, std::optional<pid_t> parent);
    // Listed, but gone before its record is read.
    void addVanished(pid_t pid) { vanished_.insert(pid); }
    // The process ended and was reaped.
    void remove(pid_t pid) {
        records_.erase(pid);
        parents_.erase(pid);
    }
    // Changes the run state of a listed process, as a signal would.
    void setStatus(pid_t pid, std::int32_t status) { records_.at(pid).status = status; }

    std::vector<pid_t> allPids() const override;
    std::optional<ProcessRecord> record(pid_t pid) const override;
    std::optional<pid_t> parent(pid_t pid) const override;

    int recordReads(pid_t pid) const;
    int parentQuestions(pid_t pid) const;

private:
    std::map<pid_t, ProcessRecord> records_;
    std::map<pid_t, pid_t> parents_;
    std::set<pid_t> vanished_;
    mutable std::map<pid_t, int> recordReads_;
    mutable std::map<pid_t, int> parentQuestions_;
};

} // namespace qvn::testing
