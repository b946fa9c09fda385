/*
 * Reads processes through libproc and fills one ProcessRecord per pid. A record needs both
 * resource usage and task info; status, start time, parent and path are extras that fall back to
 * zero, absent or empty. record() and executablePath() are thin wrappers over the same readers
 * that fill a caller's reused storage. CPU time arrives in Mach units and is scaled by a timebase
 * read once per run.
 */
#include "QVNCore/Workload/ProcessListing.hpp"

#include "QVNCore/Process/PidList.hpp"
#include "QVNCore/Support/Text.hpp"
#include "platform/Libproc.hpp"

#include <array>
#include <cstring>
#include <utility>

namespace qvn {
namespace {

// The ratio is fetched on first use and kept; a function-local static is initialised once even
// when several threads arrive together.
const platform::TimebaseInfo& timebase() {
    static const platform::TimebaseInfo info = [] {
        platform::TimebaseInfo read{};
        platform::mach_timebase_info(&read);
        return read;
    }();
    return info;
}

// Into `path`, reusing its room; false when the link cannot be read.
bool readPath(platform::PidReader& process, std::string& path) {
    std::array<char, 4096> buffer;
    if (process.pidpath(buffer.data(), buffer.size()) <= 0) return false;
    // strnlen stops at the buffer's end, so a path that fills it without a NUL is still read
    // within bounds.
    const std::string_view bytes(buffer.data(), ::strnlen(buffer.data(), buffer.size()));
    // Valid bytes are copied into the string's existing room; only a path that needs repair pays
    // for a new string.
    if (isValidUtf8(bytes)) {
        path.assign(bytes);
    } else {
        path = decodeUtf8Lossy(bytes);
    }
    return true;
}

// Joins the two parts as fractional seconds: 10 and 500000 give 10.5 seconds after the epoch, then
// cut to the clock's own tick.
std::chrono::system_clock::time_point instantFrom(std::uint64_t seconds, std::uint64_t microseconds) {
    const double sinceEpoch = static_cast<double>(seconds) + static_cast<double>(microseconds) / 1'000'000.0;
    return std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::duration<double>(sinceEpoch)));
}

} // namespace

std::uint64_t machTimeToNanos(std::uint64_t units, std::uint32_t numer, std::uint32_t denom) {
    if (denom == 0) return units;
    // Multiplying first keeps the precision: 10 units at 125/3 give 416, where dividing first
    // would give 375.
    return units * numer / denom;
}

std::vector<pid_t> LibprocProcessListing::allPids() const {
    std::vector<pid_t> pids = listAllPids();
    std::erase_if(pids, [](pid_t pid) { return pid <= 1; });
    return pids;
}

// For listings that only implement record(). LibprocProcessListing::record() calls read() in turn,
// so that class has to override this one or the two would call each other without end.
bool ProcessListing::read(pid_t pid, ProcessRecord& into) const {
    std::optional<ProcessRecord> record = this->record(pid);
    if (!record) return false;
    into = std::move(*record);
    return true;
}

std::optional<ProcessRecord> LibprocProcessListing::record(pid_t pid) const {
    ProcessRecord record;
    if (!read(pid, record)) return std::nullopt;
    return record;
}

// One reader for the whole record, so each of the process's files is read once.
bool LibprocProcessListing::read(pid_t pid, ProcessRecord& into) const {
    if (pid < 2) return false;
    platform::PidReader process(pid);
    platform::RusageInfoV4 usage{};
    // This and the task info are the two required readings. Both come before the first write to
    // `into`.
    if (process.pid_rusage(platform::RUSAGE_INFO_V4, &usage) != 0) return false;
    platform::TaskInfo task{};
    // The call answers with the number of bytes filled, so anything but the full size counts as a
    // failure.
    if (process.pidinfo(platform::PROC_PIDTASKINFO, 0, &task, sizeof task) != sizeof task) return false;
    into.pid = pid;
    into.status = 0;
    platform::BsdShortInfo shortInfo{};
    if (process.pidinfo(platform::PROC_PIDT_SHORTBSDINFO, 0, &shortInfo, sizeof shortInfo) == sizeof shortInfo) {
        into.status = static_cast<std::int32_t>(shortInfo.pbsi_status);
    }
    into.startedSinceBoot = usage.ri_proc_start_abstime;
    // `into` may still hold another process's values, so each optional field is reset before the
    // reading that may leave it unset.
    into.startedAt.reset();
    into.parentPid.reset();
    platform::BsdInfo bsd{};
    if (process.pidinfo(platform::PROC_PIDTBSDINFO, 0, &bsd, sizeof bsd) == sizeof bsd) {
        into.startedAt = instantFrom(bsd.pbi_start_tvsec, bsd.pbi_start_tvusec);
        into.parentPid = static_cast<pid_t>(bsd.pbi_ppid);
    }
    if (!readPath(process, into.path)) into.path.clear();
    const platform::TimebaseInfo& base = timebase();
    into.cpuTimeNanos = machTimeToNanos(task.pti_total_user + task.pti_total_system, base.numer, base.denom);
    into.footprintBytes = usage.ri_phys_footprint;
    into.residentBytes = usage.ri_resident_size;
    into.priority = task.pti_priority;
    return true;
}

std::optional<pid_t> LibprocProcessListing::parent(pid_t pid) const {
    platform::BsdInfo bsd{};
    if (platform::proc_pidinfo(pid, platform::PROC_PIDTBSDINFO, 0, &bsd, sizeof bsd) != sizeof bsd) {
        return std::nullopt;
    }
    return static_cast<pid_t>(bsd.pbi_ppid);
}

std::optional<std::string> executablePath(pid_t pid) {
    if (pid < 2) return std::nullopt;
    platform::PidReader process(pid);
    std::string path;
    if (!readPath(process, path)) return std::nullopt;
    return path;
}

} // namespace qvn
