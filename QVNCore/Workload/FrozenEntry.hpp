#pragma once
// The apps a sampler has frozen, kept in "frozen.json" so that a start after
// a crash can resume them. One object member per app name:
//   {"Editor": {"at": 1765000000000, "memMB": 512, "pids": [100, 101]}}

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qvn {

struct FrozenEntry {
    std::vector<pid_t> pids; // ascending
    std::int64_t at = 0;     // milliseconds since 1970, when it was frozen
    std::int64_t memMB = 0;  // the app's memory then; carried, never decided on
    bool operator==(const FrozenEntry&) const = default;
};

using FrozenApps = std::map<std::string, FrozenEntry>;

// Lenient: a missing, unreadable or malformed file gives no apps; a member
// that is not an object, or whose "pids" is not an array of 32-bit integers,
// is skipped; an "at" or "memMB" that is absent or not an integer reads 0.
FrozenApps loadFrozen(const std::filesystem::path& location);

// Pretty, sorted, atomic; creates the folder. Errors are ignored: the file
// only helps a later start, and an operation must not fail for its sake.
void saveFrozen(const FrozenApps& apps, const std::filesystem::path& location);

} // namespace qvn
