#include "QVNCore/Socket/ConnectionBounds.hpp"

#include <algorithm>

namespace qvn {
namespace {

// Descriptors the process's own work needs at the least beyond what it
// holds already: a save's file and its folder, a few exchanges with its
// helper, a /proc reading, and the children it starts at once (the app
// starts three or four as it comes up, each with two pipes while it starts,
// then their read ends and a process descriptor while it runs).
constexpr std::uint64_t kFilesReserve = 16;

} // namespace

ConnectionBounds connectionBounds(std::uint64_t limit, std::size_t ownDescriptors, std::size_t waitingCap) {
    const std::uint64_t spare = limit > ownDescriptors ? limit - ownDescriptors : 0;
    const std::uint64_t reserve = std::max(kFilesReserve, spare / 2);
    if (spare <= reserve) return {};
    const auto connections = static_cast<std::size_t>(std::min<std::uint64_t>(spare - reserve, SIZE_MAX));
    return {connections, std::min(waitingCap, std::max<std::size_t>(1, connections / 2))};
}

} // namespace qvn
