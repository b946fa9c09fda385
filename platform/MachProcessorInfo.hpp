#pragma once
// The Mach host calls that report per-processor tick counters, answered
// from the cpuN lines of /proc/stat. Linux splits the time more finely than
// Mach does, so its columns are folded into Mach's four states: user and
// nice stay as they are, system + irq + softirq is system time, and idle +
// iowait is idle time (a CPU waiting on I/O runs nothing). Steal time is
// another machine's and is left out. The counters are 32 bits wide, as on
// Mach, so they wrap the way callers there must expect.

// The host port, the kernel return codes and the Mach integer types are
// those of the host memory calls.
#include "platform/MachHost.hpp"

#include <cstdint>

namespace qvn::platform {

using natural_t = std::uint32_t;
using vm_map_t = std::uint32_t;
using processor_flavor_t = int;
using processor_info_array_t = integer_t*;
using vm_address_t = std::uintptr_t;

inline constexpr kern_return_t KERN_INVALID_ADDRESS = 1;
inline constexpr kern_return_t KERN_RESOURCE_SHORTAGE = 6;

inline constexpr processor_flavor_t PROCESSOR_CPU_LOAD_INFO = 2;

// Counter positions within one processor's entry.
inline constexpr int CPU_STATE_USER = 0;
inline constexpr int CPU_STATE_SYSTEM = 1;
inline constexpr int CPU_STATE_IDLE = 2;
inline constexpr int CPU_STATE_NICE = 3;
inline constexpr int CPU_STATE_MAX = 4;

// Tests point the stand-in at a fixture file through this variable.
inline constexpr const char* kProcStatFileVariable = "QVN_PROC_STAT";

vm_map_t mach_task_self();

// Fills one entry of CPU_STATE_MAX counters per processor, processor N at
// entry N (an offline processor, which /proc/stat leaves out, reads as all
// zeros). The array is mapped for the caller, who gives it back with
// vm_deallocate(mach_task_self(), array, count * sizeof(integer_t)).
// KERN_FAILURE when the file cannot be read or lists no processor.
kern_return_t host_processor_info(host_t host, processor_flavor_t flavor, natural_t* processorCount,
                                  processor_info_array_t* info, mach_msg_type_number_t* infoCount);

kern_return_t vm_deallocate(vm_map_t task, vm_address_t address, vm_size_t size);

} // namespace qvn::platform
