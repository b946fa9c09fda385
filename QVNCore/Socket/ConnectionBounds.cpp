#include "QVNCore/Socket/ConnectionBounds.hpp"

#include <algorithm>

namespace qvn {
namespace {

// Descriptors the process's own work needs at the least, beyond what it held
// at start: a save's file and its folder, the helper's socket, a child's
// three pipes, a /proc reading, with some to spare.
constexpr std::uint64_t kFilesReserve = 16;

} // namespace

ConnectionBounds connectionBounds(std::uint64_t limit, std::size_t openAtStart, std::size_t waitingCap) {
    const std::uint64_t spare = limit > openAtStart ? limit - openAtStart : 0;
    const std::uint64_t reserve = std::max(kFilesReserve, spare / 2);
    if (spare <= reserve) return {};
    const auto connections = static_cast<std::size_t>(std::min<std::uint64_t>(spare - reserve, SIZE_MAX));
    return {connections, std::min(waitingCap, std::max<std::size_t>(1, connections / 2))};
}

} // namespace qvn
