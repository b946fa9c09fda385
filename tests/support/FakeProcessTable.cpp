/*
 * Serves process records and parents from maps and counts each question in mutable counters, which
 * the const reading methods can raise.
 */
#include "support/FakeProcessTable.hpp"

namespace qvn::testing {

namespace {

// Looks up without inserting, so a pid never asked about reads as 0.
int countOf(const std::map<pid_t, int>& counts, pid_t pid) {
    const auto found = counts.find(pid);
    return found == counts.end() ? 0 : found->second;
}

} // namespace

void FakeProcessTable::add(const ProcessRecord& record, std::optional<pid_t> parent) {
    records_[record.pid] = record;
    if (parent) {
        parents_[record.pid] = *parent;
    } else {
        // Adding a pid again without a parent must not leave the earlier one in place.
        parents_.erase(record.pid);
    }
}

std::vector<pid_t> FakeProcessTable::allPids() const {
    // Vanished pids are listed with no record behind them, so record() gives nothing for them.
    std::vector<pid_t> pids(vanished_.begin(), vanished_.end());
    for (const auto& [pid, record] : records_) pids.push_back(pid);
    return pids;
}

std::optional<ProcessRecord> FakeProcessTable::record(pid_t pid) const {
    // Counted before the lookup, so questions about unknown pids count too.
    ++recordReads_[pid];
    const auto found = records_.find(pid);
    if (found == records_.end()) return std::nullopt;
    return found->second;
}

std::optional<pid_t> FakeProcessTable::parent(pid_t pid) const {
    ++parentQuestions_[pid];
    const auto found = parents_.find(pid);
    if (found == parents_.end()) return std::nullopt;
    return found->second;
}

int FakeProcessTable::recordReads(pid_t pid) const { return countOf(recordReads_, pid); }

int FakeProcessTable::parentQuestions(pid_t pid) const { return countOf(parentQuestions_, pid); }

} // namespace qvn::testing
