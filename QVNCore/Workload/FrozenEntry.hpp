#pragma once
// The apps a sampler has frozen, kept in "frozen.json" so that a start after
// a crash can resume them. One object member per app name, with the start
// of each process by pid: in microseconds since 1970, and in the system's
// absolute time units since the boot named by "boot":
//   {"Editor": {"at": 1765000000000, "memMB": 512, "pids": [100, 101],
//               "started": {"100": 1764999000123456, "101": 1764999001000000},
//               "boot": "0b5e…", "startedSinceBoot": {"100": 51234, "101": 51301}}}

#include "QVNCore/Support/StateLocation.hpp"
#include "QVNCore/Workload/ProcessListing.hpp"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvn {

struct FrozenEntry {
    using Instant = std::chrono::system_clock::time_point;

    std::vector<pid_t> pids; // ascending
    std::int64_t at = 0;     // milliseconds since 1970, when it was frozen
    std::int64_t memMB = 0;  // the app's memory then; carried, never decided on
    // When each process started, by pid, in microseconds since 1970: a pid
    // ends up with another process once its own ends, and only the start
    // time tells them apart. Files written before start times were kept have
    // none. A step of the wall clock moves what the system reads for the
    // same process, so these match only within one run.
    std::map<pid_t, std::int64_t> started = {};
    // The boot the processes ran in, and when each started in absolute time
    // units since that boot: what no clock step moves. Files written before
    // these were kept have none.
    std::string boot = {};
    std::map<pid_t, std::uint64_t> startedSinceBoot = {};
    bool operator==(const FrozenEntry&) const = default;

    static std::int64_t microsecondsOf(Instant instant);
    // Whether the process that holds `pid` now, read as `now` in the boot
    // `currentBoot`, is the one frozen under it. Where the entry and the
    // reading both know the start since boot, that decides: the same boot
    // and the same start. Otherwise the wall-clock start decides: equal to
    // the recorded one; without one, well before the freeze, since no other
    // process could take the pid while the frozen one held it. What cannot
    // be shown is not the frozen process.
    bool recorded(pid_t pid, const ProcessRecord& now, const std::string& currentBoot) const;
    // Keeps the process's starts, as read in the boot `currentBoot`.
    void noteStart(const ProcessRecord& process, const std::string& currentBoot);
    // Drops the pids, with their start times.
    void forget(const std::set<pid_t>& ended);
};

using FrozenApps = std::map<std::string, FrozenEntry>;

// Lenient: a missing, unreadable or malformed file gives no apps; a member
// that is not an object, or whose "pids" is not an array of 32-bit integers,
// is skipped; an "at" or "memMB" that is absent or not an integer reads 0;
// a start time that is not an integer, or is not of a listed pid, is left
// out, and so are the starts since boot when "boot" is not a text.
FrozenApps loadFrozen(const StateLocation& location);

// Pretty, sorted, atomic; creates the folder. Errors are ignored: the file
// only helps a later start, and an operation must not fail for its sake.
void saveFrozen(const FrozenApps& apps, const StateLocation& location);

} // namespace qvn
