#pragma once
// One reading of the process table, in ascending pid order, shared by the
// walks over it: one block for the whole table rather than a node per
// process. Cleared, it keeps its records' room, so a table filled again
// through fill() allocates nothing for them.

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
    void clear() { size_ = 0; }
    void reserve(std::size_t count) { records_.reserve(count); }
    // Reads every pid the filter keeps into the table, in place of what it
    // held; pids may come in any order, each once.
    template <class Keep>
    void fill(const ProcessListing& listing, const std::vector<pid_t>& pids, Keep keep) {
        clear();
        for (const pid_t pid : pids) {
            if (keep(pid) && listing.read(pid, spare())) ++size_;
        }
        restoreOrder();
    }

    // Null when the pid is not held.
    const ProcessRecord* find(pid_t pid) const;
    ProcessRecord* find(pid_t pid);

    const_iterator begin() const { return records_.begin(); }
    const_iterator end() const { return records_.begin() + static_cast<std::ptrdiff_t>(size_); }
    std::size_t size() const { return size_; }

private:
    using iterator = std::vector<ProcessRecord>::iterator;
    iterator held() { return records_.begin() + static_cast<std::ptrdiff_t>(size_); }
    iterator position(pid_t pid);
    // The first record past the held ones, made when there is none.
    ProcessRecord& spare();
    void restoreOrder();

    // Records past size_ are spares whose texts keep their room.
    std::vector<ProcessRecord> records_;
    std::size_t size_ = 0;
};

} // namespace qvn
