#include "QVNCore/Process/PidList.hpp"

#include "platform/Libproc.hpp"

#include <algorithm>

namespace qvn {
namespace {

// Room for processes started between the count and the listing.
constexpr std::size_t kHeadroomSlots = 64;
// No kernel numbers processes beyond this (Linux's PID_MAX_LIMIT).
constexpr std::size_t kMostSlots = std::size_t{1} << 22;
static_assert(sizeof(pid_t) == sizeof(int), "the kernel lists pids as ints");

} // namespace

std::vector<pid_t> listAllPids(const PidLister& lister) {
    const int needed = lister(platform::PROC_ALL_PIDS, 0, nullptr, 0);
    if (needed <= 0) return {};
    std::size_t capacity = static_cast<std::size_t>(needed) / sizeof(int) + kHeadroomSlots;
    for (;;) {
        std::vector<pid_t> slots(capacity, 0);
        const int bytes =
            lister(platform::PROC_ALL_PIDS, 0, slots.data(), static_cast<int>(capacity * sizeof(int)));
        if (bytes <= 0) return {};
        const std::size_t count = std::min(static_cast<std::size_t>(bytes) / sizeof(int), capacity);
        // A full buffer may have cut the table short: ask again with more room.
        if (count < capacity || capacity >= kMostSlots) {
            slots.resize(count);
            return slots;
        }
        capacity = std::min(capacity * 2, kMostSlots);
    }
}

std::vector<pid_t> listAllPids() { return listAllPids(platform::proc_listpids); }

} // namespace qvn
