/*
 * Keeps the held records sorted at the front of one vector, with reusable spares behind them.
 * Lookups are binary searches, so the order must be restored before the next one.
 */
#include "QVNCore/Workload/RecordTable.hpp"

#include <algorithm>

namespace qvn {

RecordTable::iterator RecordTable::position(pid_t pid) {
    return std::lower_bound(records_.begin(), held(), pid,
                            [](const ProcessRecord& record, pid_t wanted) { return record.pid < wanted; });
}

ProcessRecord& RecordTable::spare() {
    if (size_ == records_.size()) records_.emplace_back();
    // The slot is not yet held: until size_ grows, the next call hands out the same one.
    return records_[size_];
}

void RecordTable::restoreOrder() {
    const auto byPid = [](const ProcessRecord& a, const ProcessRecord& b) { return a.pid < b.pid; };
    if (!std::is_sorted(records_.begin(), held(), byPid)) std::sort(records_.begin(), held(), byPid);
}

void RecordTable::insert(ProcessRecord record) {
    const auto at = position(record.pid);
    if (at != held() && at->pid == record.pid) {
        *at = std::move(record);
        return;
    }
    const auto offset = at - records_.begin(); // a new spare may move the block
    spare() = std::move(record);
    ++size_;
    // Turns the new last record into its place: 3, 9 with 5 added is 3, 9, 5 and becomes 3, 5, 9.
    std::rotate(records_.begin() + offset, held() - 1, held());
}

void RecordTable::erase(pid_t pid) {
    const auto at = position(pid);
    if (at == held() || at->pid != pid) return;
    // The erased record moves behind the others and becomes a spare.
    std::rotate(at, at + 1, held());
    --size_;
}

ProcessRecord* RecordTable::find(pid_t pid) {
    const auto at = position(pid);
    return at != held() && at->pid == pid ? &*at : nullptr;
}

const ProcessRecord* RecordTable::find(pid_t pid) const { return const_cast<RecordTable&>(*this).find(pid); }

} // namespace qvn
