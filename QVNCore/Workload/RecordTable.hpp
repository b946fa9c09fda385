#pragma once
// One reading of the process table, in ascending pid order, shared by the
// walks over it: one block for the whole table rather than a node per
// process, so a sample's reading costs one allocation beside the records'
// own texts, and none when a table is filled again.

#include "QVNCore/Workload/ProcessListing.hpp"

#include <cstddef>
#include <vector>

namespace qvn {

class RecordTable {
public:
    using const_iterator = std::vector<ProcessRecord>::const_iterator;

    // Keeps the order; a record of a pid already held replaces it. Records
    // added in ascending pid order are appended.
    void insert(ProcessRecord record);
    void erase(pid_t pid);
    void clear() { records_.clear(); }
    void reserve(std::size_t count) { records_.reserve(count); }

    // Null when the pid is not held.
    const ProcessRecord* find(pid_t pid) const;
    ProcessRecord* find(pid_t pid);

    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.end(); }
    std::size_t size() const { return records_.size(); }

private:
    std::vector<ProcessRecord>::iterator position(pid_t pid);

    std::vector<ProcessRecord> records_;
};

} // namespace qvn
