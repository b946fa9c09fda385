/*
 * Sends a message piece by piece, since a stream send may take fewer bytes than it was offered.
 */
#include "QVNCore/Support/SocketSend.hpp"

#include <sys/socket.h>

#include <cerrno>

namespace qvn {

bool sendAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        errno = 0;
        const auto count = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (count <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

} // namespace qvn
