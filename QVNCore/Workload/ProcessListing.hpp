#pragma once
// The system's window on the process table: the running pids, however
// many, one process at a time, and parents. Nothing is cached; whatever
// cannot be read comes back absent.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

// The run state of a process that SIGSTOP stopped: what counts as frozen.
inline constexpr std::int32_t kProcessStopped = 4;

// One process as read at one moment.
struct ProcessRecord {
    pid_t pid = 0;
    std::string path; // "" when it cannot be read
    std::uint64_t footprintBytes = 0;
    std::uint64_t residentBytes = 0;
    std::uint64_t cpuTimeNanos = 0;
    std::int32_t status = 0; // 2 runnable, 3 sleeping, 4 stopped, 5 zombie; 0 unknown
    std::int32_t priority = 0;
    std::optional<std::chrono::system_clock::time_point> startedAt;
    // The start again, in Mach time units since the boot: what no step of
    // the wall clock moves, so it tells the process apart across runs.
    std::optional<std::uint64_t> startedSinceBoot;
    // The parent read with the record, so that a walk up the tree need not
    // ask again; absent when the listing does not give it.
    std::optional<pid_t> parentPid;
    bool operator==(const ProcessRecord&) const = default;
};

class ProcessListing {
public:
    virtual ~ProcessListing() = default;
    // In the kernel's order, never holding 0 or 1.
    virtual std::vector<pid_t> allPids() const = 0;
    virtual std::optional<ProcessRecord> record(pid_t pid) const = 0;
    // The same reading into `into`, whose texts keep their room: a table
    // read again allocates nothing for them. False when the process cannot
    // be read, and `into` then holds nothing of use.
    virtual bool read(pid_t pid, ProcessRecord& into) const;
    virtual std::optional<pid_t> parent(pid_t pid) const = 0;
};

class LibprocProcessListing final : public ProcessListing {
public:
    std::vector<pid_t> allPids() const override;
    std::optional<ProcessRecord> record(pid_t pid) const override;
    bool read(pid_t pid, ProcessRecord& into) const override;
    std::optional<pid_t> parent(pid_t pid) const override;
};

std::optional<std::string> executablePath(pid_t pid);

// Mach time units to nanoseconds; a zero denominator leaves them unscaled.
std::uint64_t machTimeToNanos(std::uint64_t units, std::uint32_t numer, std::uint32_t denom);

} // namespace qvn
