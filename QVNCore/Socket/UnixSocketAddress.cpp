/*
 * Fills in a socket address after checking the path's length.
 */
#include "QVNCore/Socket/UnixSocketAddress.hpp"

#include <cstring>

namespace qvn {

std::optional<UnixSocketAddress> unixSocketAddress(std::string_view path) {
    // 103 bytes fit with their zero; 104 do not.
    if (path.size() + 1 > kUnixSocketPathCapacity) return std::nullopt;
    static_assert(sizeof(sockaddr_un::sun_path) >= kUnixSocketPathCapacity);
    UnixSocketAddress result;
    result.address.sun_family = AF_UNIX;
    std::memcpy(result.address.sun_path, path.data(), path.size());
    result.address.sun_path[path.size()] = '\0';
    // Leaves out the terminating zero: "/tmp/a" counts as 6 bytes after the offset.
    result.length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size());
    return result;
}

} // namespace qvn
