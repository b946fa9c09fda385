/*
 * Answers process-table calls from /proc: it lists pids, fills fixed-layout records and assembles
 * a process's argument area. PidReader does the work for one pid and keeps the parsed stat and
 * status files, while the free functions wrap a temporary reader and so read afresh at each call.
 * CPU times and the start time in RusageInfoV4 go out as raw clock ticks, for which
 * mach_timebase_info gives the ratio to nanoseconds; BsdInfo carries the start as seconds since
 * 1970 instead. Failures set errno, but the failing return value is 0 for some calls and -1 for
 * others.
 */
#include "platform/Libproc.hpp"

#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <numeric>
#include <optional>
#include <string>
#include <string_view>

namespace qvn::platform {
namespace {

// A sample reads every process, so the per-process reads below go through
// fixed stack buffers and plain system calls only.
constexpr std::size_t kStatBufferSize = 2048;
constexpr std::size_t kStatusBufferSize = 16384;
// procPath does not check for room. The longest need is "/proc/" (6), a signed pid (11), a slash,
// a 7-letter name such as "cmdline" and the NUL, 26 in all; check this before passing a longer
// name.
constexpr std::size_t kProcPathSize = 48;

// Builds "/proc/<pid>/<name>" into `out`.
void procPath(int pid, const char* name, char (&out)[kProcPathSize]) {
    constexpr std::string_view prefix = "/proc/";
    char* cursor = std::copy(prefix.begin(), prefix.end(), out);
    cursor = std::to_chars(cursor, out + kProcPathSize, pid).ptr;
    *cursor++ = '/';
    const std::size_t nameLength = std::strlen(name);
    std::memcpy(cursor, name, nameLength);
    cursor[nameLength] = '\0';
}

// Reads as much of the file as fits; the byte count, or -1.
ssize_t readSmallFile(const char* path, char* buffer, std::size_t size) {
    const FileDescriptor file(::open(path, O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) return -1;
    std::size_t total = 0;
    // One read may return less than asked, so reading goes on until the end of the file or a full
    // buffer. A longer file is cut without an error.
    while (total < size) {
        const ssize_t got = retryAfterSignal([&] { return ::read(file.get(), buffer + total, size - total); });
        if (got < 0) return -1;
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
    }
    return static_cast<ssize_t>(total);
}

// False with errno set, as the calls built on it report failures.
bool readProcFile(const char* path, std::string& out) {
    const int error = readWholeFile(path, out);
    if (error != 0) errno = error;
    return error == 0;
}

// Takes the number at the start of the text and ignores what follows, so "123 kB" gives 123. It
// skips no leading blanks, and on failure `value` keeps what it held, which lets callers rely on
// their defaults.
template <typename Number>
bool parseNumber(std::string_view text, Number& value) {
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc{};
}

// Asked once per process. The fallback of 100 keeps the result positive, as callers divide by it.
long clockTicksPerSecond() {
    static const long ticks = [] {
        const long value = ::sysconf(_SC_CLK_TCK);
        return value > 0 ? value : 100;
    }();
    return ticks;
}

// Seconds since 1970 at which the kernel booted; start times count from it.
std::uint64_t bootTimeSeconds() {
    static const std::uint64_t seconds = [] {
        std::string stat;
        if (!readProcFile("/proc/stat", stat)) return std::uint64_t{0};
        // The leading newline ties the match to the start of a line, and 7 is the length of the
        // pattern, so parsing starts at the number itself. A failed first read leaves 0, which is
        // then kept for the life of the process.
        const std::size_t at = stat.find("\nbtime ");
        std::uint64_t value = 0;
        if (at != std::string::npos) parseNumber(std::string_view(stat).substr(at + 7), value);
        return value;
    }();
    return seconds;
}

using StatFields = PidReader::Stat;

// The command name in field 2 may hold spaces and parentheses, so fields are
// counted from the last ')'.
bool parseStat(std::string_view text, StatFields& fields) {
    const std::size_t close = text.rfind(')');
    if (close == std::string_view::npos) return false;
    std::string_view rest = text.substr(close + 1);
    // The pid and the name are fields 1 and 2, so the first field after the parenthesis becomes 3.
    // From "7 (a) b) S 1" the rest is " S 1": 'S' is field 3, the state, and 1 is field 4, the
    // parent.
    int index = 2;
    while (!rest.empty()) {
        const std::size_t start = rest.find_first_not_of(' ');
        if (start == std::string_view::npos) break;
        rest.remove_prefix(start);
        const std::size_t end = std::min(rest.find(' '), rest.size());
        const std::string_view field = rest.substr(0, end);
        rest.remove_prefix(end);
        ++index;
        switch (index) {
        case 3: fields.state = field.front(); break;
        case 4: if (!parseNumber(field, fields.ppid)) return false; break;
        case 14: if (!parseNumber(field, fields.utime)) return false; break;
        case 15: if (!parseNumber(field, fields.stime)) return false; break;
        case 22: if (!parseNumber(field, fields.starttime)) return false; break;
        // The last field wanted, so the scan ends here. A policy that does not parse stays 0 and
        // does not spoil the record.
        case 41: parseNumber(field, fields.policy); return true;
        default: break;
        }
    }
    // A text that ends before field 22 has no start time and is refused; one that ends between 22
    // and 41 is accepted with policy 0.
    return index >= 22;
}

std::optional<StatFields> readStat(int pid) {
    char path[kProcPathSize];
    procPath(pid, "stat", path);
    char buffer[kStatBufferSize];
    const ssize_t length = readSmallFile(path, buffer, sizeof buffer);
    StatFields fields;
    // A process that has gone, an empty file and a line that does not parse all come out as
    // nothing.
    if (length <= 0 || !parseStat(std::string_view(buffer, static_cast<std::size_t>(length)), fields)) {
        return std::nullopt;
    }
    return fields;
}

// Letters without a case of their own, such as 'S', 'D' and 'I', count as sleeping.
std::uint32_t runState(char letter) {
    switch (letter) {
    case 'T':
    case 't': return kRunStateStopped;
    case 'Z': return kRunStateZombie;
    case 'R': return kRunStateRunnable;
    default: return kRunStateSleeping;
    }
}

// Kilobytes of a "Name:   123 kB" line of /proc/<pid>/status, as bytes.
std::uint64_t lineBytes(std::string_view line) {
    // parseNumber would stop at a blank, so blanks go first. When there is nothing else, the
    // search gives npos and the minimum keeps the cut within the line. "  123 kB" becomes 123 *
    // 1024 = 125952; a line without a number counts as 0.
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    std::uint64_t kilobytes = 0;
    parseNumber(line, kilobytes);
    return kilobytes * 1024;
}

// The footprint counts what the process itself holds: anonymous and shared
// memory, resident or swapped out.
PidReader::Usage parseUsage(std::string_view status) {
    PidReader::Usage usage;
    std::size_t at = 0;
    while (at < status.size()) {
        // A last line without a newline ends at the end of the text; `at` then moves past the size
        // and the loop stops.
        const std::size_t end = std::min(status.find('\n', at), status.size());
        const std::string_view line = status.substr(at, end - at);
        at = end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = line.substr(0, colon);
        if (key == "VmRSS") {
            usage.resident = lineBytes(line.substr(colon + 1));
        } else if (key == "RssAnon" || key == "RssShmem" || key == "VmSwap") {
            // Summed, so the order of the lines does not matter and a missing one adds nothing:
            // 100 kB anonymous, 20 kB shared and 5 kB swapped give 125 * 1024 = 128000 bytes.
            usage.footprint += lineBytes(line.substr(colon + 1));
        }
    }
    return usage;
}

std::optional<PidReader::Usage> readUsage(int pid) {
    char path[kProcPathSize];
    procPath(pid, "status", path);
    char text[kStatusBufferSize];
    const ssize_t length = readSmallFile(path, text, sizeof text);
    if (length <= 0) return std::nullopt;
    return parseUsage(std::string_view(text, static_cast<std::size_t>(length)));
}

int fillBsdInfo(const StatFields& stat, BsdInfo& info) {
    const auto ticksPerSecond = static_cast<std::uint64_t>(clockTicksPerSecond());
    info.pbi_ppid = stat.ppid;
    // The start is counted in ticks since boot. At 100 ticks per second, 12345 ticks are 123 whole
    // seconds on top of the boot time, and the remaining 45 ticks become 45 * 1000000 / 100 =
    // 450000 microseconds.
    info.pbi_start_tvsec = bootTimeSeconds() + stat.starttime / ticksPerSecond;
    info.pbi_start_tvusec = stat.starttime % ticksPerSecond * 1'000'000 / ticksPerSecond;
    return sizeof(BsdInfo);
}

int fillTaskInfo(const StatFields& stat, TaskInfo& info) {
    // Passed on unscaled: callers apply the mach_timebase_info ratio themselves, so converting
    // here would scale the times twice.
    info.pti_total_user = stat.utime;
    info.pti_total_system = stat.stime;
    info.pti_priority = stat.policy == SCHED_IDLE ? kPriorityBackground : kPriorityDefault;
    return sizeof(TaskInfo);
}

// A size of 0 marks an unknown flavor, which pidinfo refuses before it touches the buffer. A
// flavor added here needs its own branch in pidinfo too, because the default case there writes a
// BsdShortInfo.
std::size_t recordSize(int flavor) {
    switch (flavor) {
    case PROC_PIDTBSDINFO: return sizeof(BsdInfo);
    case PROC_PIDTASKINFO: return sizeof(TaskInfo);
    case PROC_PIDT_SHORTBSDINFO: return sizeof(BsdShortInfo);
    case PROC_PIDVNODEPATHINFO: return sizeof(VnodePathInfo);
    default: return 0;
    }
}

// The working folder from /proc/<pid>/cwd; a path that does not fit with
// its NUL is no answer rather than a cut one.
int fillVnodePathInfo(int pid, VnodePathInfo& info) {
    char path[kProcPathSize];
    procPath(pid, "cwd", path);
    char* out = info.pvi_cdir.vip_path;
    const ssize_t length = ::readlink(path, out, sizeof info.pvi_cdir.vip_path);
    // Whatever made readlink fail, a refused permission included, is reported as ESRCH.
    if (length <= 0) {
        errno = ESRCH;
        return 0;
    }
    // readlink cuts silently and writes no NUL, so a result that fills the array may be incomplete
    // and leaves no room for the terminator.
    if (static_cast<std::size_t>(length) >= sizeof info.pvi_cdir.vip_path) {
        errno = ENAMETOOLONG;
        return 0;
    }
    out[length] = '\0';
    return sizeof(VnodePathInfo);
}

// Picks the process folders out of /proc, which also holds names such as "self" and "meminfo". The
// whole name is checked because parseNumber would accept one that merely begins with digits.
bool isAllDigits(const char* name) {
    if (*name == '\0') return false;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') return false;
    }
    return true;
}

// The kernel's count of tasks, threads included, from /proc/loadavg: at
// least the number of processes, and far cheaper to read than /proc.
std::optional<std::size_t> taskCount() {
    char text[128];
    const ssize_t length = readSmallFile("/proc/loadavg", text, sizeof text);
    if (length <= 0) return std::nullopt;
    const std::string_view loadavg(text, static_cast<std::size_t>(length));
    // The fourth column is running/total: in "0.10 0.20 0.30 2/345 6789" the number after the
    // slash, 345, is the count.
    const std::size_t slash = loadavg.find('/');
    std::size_t tasks = 0;
    if (slash == std::string_view::npos || !parseNumber(loadavg.substr(slash + 1), tasks)) return std::nullopt;
    return tasks;
}

// The pieces of KERN_PROCARGS2's answer, read once; the size query only adds
// up their lengths.
struct ArgumentArea {
    std::string arguments;
    std::string environment;
    char executable[4096];
    std::size_t executableLength = 0;

    // Four bytes of argument count, the path and its NUL, then the two blocks. "/bin/ls" run as
    // "ls -l" with no environment takes 4 + 7 + 1 + 6 + 0 = 18 bytes. This sum must match the
    // pieces that copyTo writes.
    std::size_t size() const { return 4 + executableLength + 1 + arguments.size() + environment.size(); }

    void copyTo(char* out, std::size_t room) const {
        // Each argument ends in a NUL, the last one by readArgumentArea's doing, so counting NULs
        // counts arguments, empty ones included.
        const auto count = static_cast<std::uint32_t>(std::count(arguments.begin(), arguments.end(), '\0'));
        char header[4];
        // Shifting puts the lowest byte first whatever the byte order of the machine: 258 is
        // stored as 2, 1, 0, 0.
        for (int index = 0; index < 4; ++index) header[index] = static_cast<char>((count >> (8 * index)) & 0xFF);
        for (const std::string_view piece :
             {std::string_view(header, 4), std::string_view(executable, executableLength + 1),
              std::string_view(arguments), std::string_view(environment)}) {
            // Once the room is used up, the remaining pieces copy zero bytes and `out` stays put.
            const std::size_t copied = std::min(room, piece.size());
            std::memcpy(out, piece.data(), copied);
            out += copied;
            room -= copied;
        }
    }
};

bool readArgumentArea(int pid, ArgumentArea& area) {
    char path[kProcPathSize];
    procPath(pid, "cmdline", path);
    if (!readProcFile(path, area.arguments)) return false;
    if (area.arguments.empty()) {
        errno = EINVAL; // kernel threads and zombies have no argument area
        return false;
    }
    // A process can overwrite its own command line and drop the final NUL; without it the last
    // argument would go uncounted and run into the environment.
    if (area.arguments.back() != '\0') area.arguments.push_back('\0');
    procPath(pid, "environ", path);
    if (!readProcFile(path, area.environment)) return false;
    // Leaves the path NUL-terminated in `executable`, which copyTo relies on when it copies one
    // byte more than the length.
    const int executableLength = proc_pidpath(pid, area.executable, sizeof area.executable);
    if (executableLength <= 0) return false;
    area.executableLength = static_cast<std::size_t>(executableLength);
    return true;
}

} // namespace

int proc_listpids(std::uint32_t type, std::uint32_t, void* buffer, int buffersize) {
    if (type != PROC_ALL_PIDS || buffersize < 0) {
        errno = EINVAL;
        return -1;
    }
    // A size query is normally answered from the task count. When that cannot be read, the scan
    // below runs without a buffer and only counts.
    if (buffer == nullptr) {
        if (const std::optional<std::size_t> tasks = taskCount()) return static_cast<int>(*tasks * sizeof(int));
    }
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return -1;
    // Rounded down to whole slots: a 10-byte buffer holds two 4-byte pids.
    const std::size_t capacity = buffer == nullptr ? 0 : static_cast<std::size_t>(buffersize) / sizeof(int);
    auto* slots = static_cast<int*>(buffer);
    std::size_t seen = 0;
    while (const dirent* entry = ::readdir(proc)) {
        int pid = 0;
        if (!isAllDigits(entry->d_name) || !parseNumber(entry->d_name, pid)) continue;
        // A full buffer ends the listing without an error, so a result equal to the buffer size
        // may mean that pids were left out.
        if (buffer != nullptr && seen == capacity) break;
        if (buffer != nullptr) slots[seen] = pid;
        ++seen;
    }
    ::closedir(proc);
    return static_cast<int>(seen * sizeof(int));
}

int PidReader::pidinfo(int flavor, std::uint64_t, void* buffer, int buffersize) {
    const std::size_t size = recordSize(flavor);
    // The negative check comes before the cast, which would turn a negative size into a huge one.
    if (size == 0 || buffer == nullptr || buffersize < 0 || static_cast<std::size_t>(buffersize) < size) {
        errno = EINVAL;
        return 0;
    }
    // The working folder does not come from the stat file, so this flavor neither needs nor fills
    // the cached `stat_`.
    if (flavor == PROC_PIDVNODEPATHINFO) return fillVnodePathInfo(pid_, *static_cast<VnodePathInfo*>(buffer));
    // The outer optional tells whether the file was tried, the inner one whether that worked. A
    // failure is thus remembered as well: a reader that once found no process keeps answering
    // ESRCH for it.
    if (!stat_) stat_ = readStat(pid_);
    if (!*stat_) {
        errno = ESRCH;
        return 0;
    }
    const StatFields& stat = **stat_;
    switch (flavor) {
    case PROC_PIDTBSDINFO: return fillBsdInfo(stat, *static_cast<BsdInfo*>(buffer));
    case PROC_PIDTASKINFO: return fillTaskInfo(stat, *static_cast<TaskInfo*>(buffer));
    default:
        static_cast<BsdShortInfo*>(buffer)->pbsi_status = runState(stat.state);
        return sizeof(BsdShortInfo);
    }
}

int PidReader::pid_rusage(int flavor, void* buffer) {
    if (flavor != RUSAGE_INFO_V4 || buffer == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Memory comes from the status file and the start time from stat, which an earlier pidinfo may
    // have read already. If either is missing the call fails and the buffer stays untouched.
    if (!usage_) usage_ = readUsage(pid_);
    if (!stat_) stat_ = readStat(pid_);
    if (!*usage_ || !*stat_) {
        errno = ESRCH;
        return -1;
    }
    auto& usage = *static_cast<RusageInfoV4*>(buffer);
    usage.ri_resident_size = (*usage_)->resident;
    usage.ri_phys_footprint = (*usage_)->footprint;
    // Mach time units are clock ticks here (see mach_timebase_info).
    usage.ri_proc_start_abstime = (*stat_)->starttime;
    return 0;
}

int PidReader::pidpath(void* buffer, std::uint32_t buffersize) {
    if (buffer == nullptr || buffersize == 0) {
        errno = EINVAL;
        return 0;
    }
    char path[kProcPathSize];
    procPath(pid_, "exe", path);
    auto* out = static_cast<char*>(buffer);
    const ssize_t length = ::readlink(path, out, buffersize);
    // The errno of readlink is left for the caller, unlike in fillVnodePathInfo.
    if (length <= 0) return 0;
    // The NUL needs a byte of its own: a buffer of 8 holds a path of at most 7 characters.
    if (static_cast<std::uint32_t>(length) >= buffersize) {
        errno = ENAMETOOLONG;
        return 0;
    }
    out[length] = '\0';
    return static_cast<int>(length);
}

// The temporary reader dies with the call, so nothing is shared with the next one. Callers that
// want several records of one process from the same read should keep a PidReader.
int proc_pidinfo(int pid, int flavor, std::uint64_t arg, void* buffer, int buffersize) {
    return PidReader(pid).pidinfo(flavor, arg, buffer, buffersize);
}

int proc_pid_rusage(int pid, int flavor, void* buffer) { return PidReader(pid).pid_rusage(flavor, buffer); }

int proc_pidpath(int pid, void* buffer, std::uint32_t buffersize) {
    return PidReader(pid).pidpath(buffer, buffersize);
}

int mach_timebase_info(TimebaseInfo* info) {
    // The CPU times are clock ticks; scale them to nanoseconds.
    const auto ticksPerSecond = static_cast<std::uint64_t>(clockTicksPerSecond());
    // Reduces the fraction: at 100 ticks per second the divisor is 100 and the ratio 10000000 / 1,
    // so 250 ticks are 2500000000 nanoseconds. The numerator is at most 1000000000 and fits in 32
    // bits.
    const std::uint64_t divisor = std::gcd(std::uint64_t{1'000'000'000}, ticksPerSecond);
    info->numer = static_cast<std::uint32_t>(1'000'000'000 / divisor);
    info->denom = static_cast<std::uint32_t>(ticksPerSecond / divisor);
    return 0;
}

int sysctl(const int* name, unsigned namelen, void* oldp, std::size_t* oldlenp, const void* newp,
           std::size_t newlen) {
    if (newp != nullptr || newlen != 0) {
        errno = EPERM;
        return -1;
    }
    if (name == nullptr || namelen != 3 || name[0] != CTL_KERN || name[1] != KERN_PROCARGS2) {
        errno = ENOENT;
        return -1;
    }
    if (oldlenp == nullptr) {
        errno = EINVAL;
        return -1;
    }
    ArgumentArea area;
    if (!readArgumentArea(name[2], area)) return -1;
    const std::size_t size = area.size();
    if (oldp != nullptr) {
        // `*oldlenp` is the room on the way in and the bytes stored on the way out, so the copy
        // has to come before it is overwritten.
        area.copyTo(static_cast<char*>(oldp), *oldlenp);
        *oldlenp = std::min(*oldlenp, size);
    } else {
        *oldlenp = size;
    }
    return 0;
}

} // namespace qvn::platform
