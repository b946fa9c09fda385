#pragma once
// The process-table calls the workload code makes, with the calling
// conventions and record sizes it expects, answered from /proc. Each record
// carries only the fields that code reads; the rest is padding so that the
// size checks the callers make hold.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace qvn::platform {

// proc_listpids type
inline constexpr std::uint32_t PROC_ALL_PIDS = 1;

// proc_pidinfo flavors
inline constexpr int PROC_PIDTBSDINFO = 3;
inline constexpr int PROC_PIDTASKINFO = 4;
inline constexpr int PROC_PIDVNODEPATHINFO = 9;
inline constexpr int PROC_PIDT_SHORTBSDINFO = 13;

// proc_pid_rusage flavor
inline constexpr int RUSAGE_INFO_V4 = 4;

// sysctl names
inline constexpr int CTL_KERN = 1;
inline constexpr int KERN_PROCARGS2 = 49;

// Run states reported in pbsi_status.
inline constexpr std::uint32_t kRunStateRunnable = 2;
inline constexpr std::uint32_t kRunStateSleeping = 3;
inline constexpr std::uint32_t kRunStateStopped = 4;
inline constexpr std::uint32_t kRunStateZombie = 5;

// Task priorities reported in pti_priority: background (idle class) and default.
inline constexpr std::int32_t kPriorityBackground = 4;
inline constexpr std::int32_t kPriorityDefault = 31;

struct BsdInfo {
    std::uint32_t pbi_ppid;
    std::uint8_t padding[116];
    std::uint64_t pbi_start_tvsec;
    std::uint64_t pbi_start_tvusec;
};
static_assert(sizeof(BsdInfo) == 136);

struct BsdShortInfo {
    std::uint32_t pbsi_status;
    std::uint8_t padding[60];
};
static_assert(sizeof(BsdShortInfo) == 64);

// CPU times are in Mach time units; see mach_timebase_info.
struct TaskInfo {
    std::uint64_t pti_total_user;
    std::uint64_t pti_total_system;
    std::int32_t pti_priority;
    std::uint8_t padding[76];
};
static_assert(sizeof(TaskInfo) == 96);

struct RusageInfoV4 {
    std::uint64_t ri_resident_size;
    std::uint64_t ri_phys_footprint;
    // When the process started, in Mach time units since the boot: unlike a
    // start read against the wall clock, no step of that clock moves it.
    std::uint64_t ri_proc_start_abstime;
    std::uint8_t padding[272];
};
static_assert(sizeof(RusageInfoV4) == 296);

// A folder as a vnode: only its path is filled, NUL-terminated.
struct VnodeInfoPath {
    std::uint8_t vip_vi[152];
    char vip_path[1024];
};
static_assert(sizeof(VnodeInfoPath) == 1176);

// The current folder (pvi_cdir) of a process; the root folder is not filled.
struct VnodePathInfo {
    VnodeInfoPath pvi_cdir;
    std::uint8_t pvi_rdir[sizeof(VnodeInfoPath)];
};
static_assert(sizeof(VnodePathInfo) == 2352);

struct TimebaseInfo {
    std::uint32_t numer;
    std::uint32_t denom;
};

// Fills `buffer` with pids and returns the number of bytes written; without
// a buffer returns the bytes needed, a bound that may exceed the listing (it
// counts threads too). 0 or less on failure.
int proc_listpids(std::uint32_t type, std::uint32_t typeinfo, void* buffer, int buffersize);

// Fills the record of `flavor` and returns its size; 0 on failure or when
// the buffer is smaller than the record.
int proc_pidinfo(int pid, int flavor, std::uint64_t arg, void* buffer, int buffersize);

// 0 on success, -1 on failure. `buffer` holds a RusageInfoV4.
int proc_pid_rusage(int pid, int flavor, void* buffer);

// Writes the executable path with a terminating NUL and returns its length;
// 0 on failure or when it does not fit.
int proc_pidpath(int pid, void* buffer, std::uint32_t buffersize);

// The calls above for one pid, reading each of its files at most once: the
// calls of one process record share one read. The answers are those of the
// free functions at the moment of each file's first read.
class PidReader {
public:
    explicit PidReader(int pid) : pid_(pid) {}

    int pidinfo(int flavor, std::uint64_t arg, void* buffer, int buffersize);
    int pid_rusage(int flavor, void* buffer);
    int pidpath(void* buffer, std::uint32_t buffersize);

    // The fields of /proc/<pid>/stat the records are filled from.
    struct Stat {
        char state = '?';
        std::uint32_t ppid = 0;
        std::uint64_t utime = 0;
        std::uint64_t stime = 0;
        std::uint64_t starttime = 0;
        int policy = 0;
    };
    struct Usage {
        std::uint64_t resident = 0;
        std::uint64_t footprint = 0;
    };

private:
    int pid_;
    std::optional<std::optional<Stat>> stat_;
    std::optional<std::optional<Usage>> usage_;
};

// Mach time units times numer / denom give nanoseconds. Returns 0.
int mach_timebase_info(TimebaseInfo* info);

// Only {CTL_KERN, KERN_PROCARGS2, pid} is answered: a little-endian int32
// argument count, the executable path and its NUL, then every argument and
// every environment string, each ending in NUL. Without `oldp` stores the
// size needed in *oldlenp; with a smaller buffer the data is cut at its size.
// 0 on success, -1 with errno set on failure; nothing can be written.
int sysctl(const int* name, unsigned namelen, void* oldp, std::size_t* oldlenp, const void* newp,
           std::size_t newlen);

} // namespace qvn::platform
