#pragma once
// Every pid of the process table, however many there are: the buffer is
// sized from the kernel's count and grows when the table grew meanwhile.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace qvn {

// proc_listpids' shape: without a buffer the bytes needed, with one the
// bytes written; 0 or less on failure.
using PidLister = std::function<int(std::uint32_t type, std::uint32_t typeinfo, void* buffer, int buffersize)>;

// In the kernel's order, 0 and 1 included; empty when the lister fails.
std::vector<pid_t> listAllPids(const PidLister& lister);
std::vector<pid_t> listAllPids();

} // namespace qvn
