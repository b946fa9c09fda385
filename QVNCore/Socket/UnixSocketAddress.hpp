#pragma once
// The address of a Unix stream socket at a path, and the one limit on that
// path that every server and client of this system keeps.

#include <sys/socket.h>
#include <sys/un.h>

#include <cstddef>
#include <optional>
#include <string_view>

namespace qvn {

// The path bytes with their terminating zero must fit the 104 bytes of the
// Unix socket address of macOS; both sides refuse longer ones, here too.
inline constexpr std::size_t kUnixSocketPathCapacity = 104;

struct UnixSocketAddress {
    sockaddr_un address{};
    socklen_t length = 0;
};

// Nothing when the path does not fit kUnixSocketPathCapacity.
std::optional<UnixSocketAddress> unixSocketAddress(std::string_view path);

} // namespace qvn
