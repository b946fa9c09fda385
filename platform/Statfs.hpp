#pragma once
// File-system capacity as the workload code reads it, with the fields it
// names, answered by Linux's statfs.
//
// macOS keeps the users' files on the data volume, "/System/Volumes/Data";
// its nearest counterpart here is the root file system, so that path reads
// "/". Every other path is read as it is.

#include <cstdint>

namespace qvn::platform {

inline constexpr const char* kDataVolumePath = "/System/Volumes/Data";

struct StatfsRecord {
    std::uint32_t f_bsize;  // the block size the counts below are in
    std::uint64_t f_blocks; // all blocks
    std::uint64_t f_bfree;  // free blocks
    std::uint64_t f_bavail; // free blocks an unprivileged user may fill
};

// 0 on success, -1 with errno set on failure.
int statfs(const char* path, StatfsRecord* record);

} // namespace qvn::platform
