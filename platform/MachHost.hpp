#pragma once
// The host-wide memory calls the workload code makes (virtual-memory page
// counts, the page size, installed memory and swap use), with the calling
// conventions and record sizes it expects, answered from /proc. Each record
// carries only the fields that code reads; the rest is padding so that the
// sizes the callers pass hold.

#include <cstddef>
#include <cstdint>

namespace qvn::platform {

using kern_return_t = int;
using host_t = std::uint32_t;
using integer_t = std::int32_t;
using mach_msg_type_number_t = std::uint32_t;
using vm_size_t = std::uintptr_t;

inline constexpr kern_return_t KERN_SUCCESS = 0;
inline constexpr kern_return_t KERN_INVALID_ARGUMENT = 4;
inline constexpr kern_return_t KERN_FAILURE = 5;

// host_statistics flavor and host_statistics64 flavor
inline constexpr int HOST_CPU_LOAD_INFO = 3;
inline constexpr int HOST_VM_INFO64 = 4;

// The host's processor ticks summed over every processor, one 32-bit
// counter per state in the order user, system, idle, nice.
inline constexpr mach_msg_type_number_t HOST_CPU_LOAD_INFO_COUNT = 4;

// Page counts, in pages of host_page_size bytes.
struct vm_statistics64 {
    std::uint32_t free_count;
    std::uint32_t active_count;
    std::uint32_t inactive_count;
    std::uint32_t wire_count;
    std::uint32_t compressor_page_count;
    std::uint8_t padding[228];
};
static_assert(sizeof(vm_statistics64) == 248);

// The record's size in 32-bit words, the count a HOST_VM_INFO64 call passes.
inline constexpr mach_msg_type_number_t HOST_VM_INFO64_COUNT = sizeof(vm_statistics64) / sizeof(integer_t);

// Swap use in bytes, the value of "vm.swapusage".
struct xsw_usage {
    std::uint64_t xsu_total;
    std::uint64_t xsu_avail;
    std::uint64_t xsu_used;
    std::uint8_t padding[8];
};
static_assert(sizeof(xsw_usage) == 32);

host_t mach_host_self();

// Fills a vm_statistics64 at `info` when `*count` words hold it and stores
// the words written in `*count`. Only HOST_VM_INFO64 is answered.
kern_return_t host_statistics64(host_t host, int flavor, integer_t* info, mach_msg_type_number_t* count);

// Fills HOST_CPU_LOAD_INFO_COUNT counters at `info` when `*count` words hold
// them and stores the words written in `*count`. Only HOST_CPU_LOAD_INFO is
// answered, from the summed "cpu" line of the processor statistics file
// that host_processor_info reads (see MachProcessorInfo.hpp), with the same
// folding of Linux's columns.
kern_return_t host_statistics(host_t host, int flavor, integer_t* info, mach_msg_type_number_t* count);

kern_return_t host_page_size(host_t host, vm_size_t* pageSize);

// Answers "hw.memsize" (installed memory in bytes, a uint64_t),
// "vm.swapusage" (an xsw_usage), "machdep.cpu.brand_string" (the
// processor's name, a NUL-terminated text) and "kern.bootsessionuuid" (the
// identifier of this boot, a NUL-terminated text). Without `oldp` stores the size needed in
// *oldlenp. Read-only: a new value is refused. 0 on success, -1 with errno
// set on failure.
int sysctlbyname(const char* name, void* oldp, std::size_t* oldlenp, const void* newp, std::size_t newlen);

} // namespace qvn::platform
