/*
 * Makes one blocking exchange over a Unix stream socket, so the caller's thread waits until the
 * other side closes.
 */
#include "ControlSocketClient.hpp"

#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Support/SocketSend.hpp"

#include <sys/socket.h>
#include <unistd.h>

namespace qvn::testing {

std::optional<std::string> controlExchange(const std::string& path, const std::string& bytes, bool halfClose) {
    const auto address = helperSocketAddress(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (!address || fd < 0) return std::nullopt;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        ::close(fd);
        return std::nullopt;
    }
    sendAll(fd, bytes);
    // Ends only the sending direction: the server sees end of input while its reply can still
    // arrive.
    if (halfClose) ::shutdown(fd, SHUT_WR);
    std::string reply;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0) reply.append(buffer, static_cast<std::size_t>(count));
    ::close(fd);
    // Once connected, a close without an answer gives an empty string, not nullopt.
    return reply;
}

} // namespace qvn::testing
