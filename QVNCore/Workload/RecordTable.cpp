#include "QVNCore/Workload/RecordTable.hpp"

#include <algorithm>

namespace qvn {

std::vector<ProcessRecord>::iterator RecordTable::position(pid_t pid) {
    return std::lower_bound(records_.begin(), records_.end(), pid,
                            [](const ProcessRecord& record, pid_t wanted) { return record.pid < wanted; });
}

void RecordTable::insert(ProcessRecord record) {
    if (records_.empty() || records_.back().pid < record.pid) {
        records_.push_back(std::move(record));
        return;
    }
    const auto at = position(record.pid);
    if (at != records_.end() && at->pid == record.pid) {
        *at = std::move(record);
    } else {
        records_.insert(at, std::move(record));
    }
}

void RecordTable::erase(pid_t pid) {
    if (ProcessRecord* record = find(pid)) records_.erase(records_.begin() + (record - records_.data()));
}

ProcessRecord* RecordTable::find(pid_t pid) {
    const auto at = position(pid);
    return at != records_.end() && at->pid == pid ? &*at : nullptr;
}

const ProcessRecord* RecordTable::find(pid_t pid) const { return const_cast<RecordTable&>(*this).find(pid); }

} // namespace qvn
