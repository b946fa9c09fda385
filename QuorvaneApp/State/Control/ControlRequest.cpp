/*
 * Opens one blocking client connection to a Unix stream socket and either trades one line of JSON
 * over it or reads the server's pid from the kernel. Both entry points connect through the same
 * helper, which hands back an open descriptor once the peer has passed the own-account check and a
 * closed one otherwise. A refused connection, a timeout and an unreadable reply come back as the
 * same empty optional, so a caller can't tell them apart.
 */
#include "QuorvaneApp/State/Control/ControlRequest.hpp"

#include "QVNCore/Socket/SocketPeer.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/SocketSend.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"

#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <array>
#include <cstddef>

namespace qvn {
namespace {

using Clock = std::chrono::steady_clock;

// Far more than a status object of a busy machine; a peer that writes more
// is not the app.
constexpr std::size_t kReplyLimit = 16 * 1024 * 1024;

// Connected to a server of this account, or closed. A server whose backlog
// is full keeps connect waiting, at most `limit`.
platform::FileDescriptor connectedTo(const std::string& socket, std::chrono::milliseconds limit) {
    const auto address = unixSocketAddress(socket);
    platform::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!address || !fd.isOpen()) return {};
    // The limit is split because timeval holds whole seconds and microseconds apart: 1500 ms
    // becomes 1 s and 500000 µs. It has to be set before connect, since Linux applies the send
    // timeout to a Unix socket's connect as well.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(limit);
    const timeval timeout{static_cast<time_t>(seconds.count()),
                          static_cast<suseconds_t>(std::chrono::microseconds(limit - seconds).count())};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    const bool connected = platform::retryAfterSignal([&] {
        return ::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length);
    }) == 0;
    if (!connected || checkPeer(fd.get(), TrustedPeers::ownAccount) != PeerCheck::trusted) return {};
    return fd;
}

// The bytes up to the first newline, once they came before `deadline`.
std::optional<std::string> replyLine(int fd, Clock::time_point deadline) {
    std::string reply;
    std::array<char, 65536> chunk;
    while (reply.find('\n') == std::string::npos) {
        // Rounded up, so that 0.3 ms left polls for 1 ms rather than counting as nothing left.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd watched{fd, POLLIN, 0};
        if (left <= 0 || platform::retryAfterSignal([&] { return ::poll(&watched, 1, static_cast<int>(left)); }) <= 0) {
            return std::nullopt;
        }
        const auto count = platform::retryAfterSignal([&] { return ::recv(fd, chunk.data(), chunk.size(), 0); });
        if (count <= 0 || reply.size() + static_cast<std::size_t>(count) > kReplyLimit) return std::nullopt;
        reply.append(chunk.data(), static_cast<std::size_t>(count));
    }
    // One recv can bring more than the line; the newline and whatever follows it are cut off.
    reply.erase(reply.find('\n'));
    return reply;
}

} // namespace

std::optional<nlohmann::json> askControlSocket(const std::string& socket, const nlohmann::json& request,
                                               std::chrono::milliseconds limit) {
    // Fixed before connecting, so time spent on the connection is taken from the time left for the
    // reply.
    const auto deadline = Clock::now() + limit;
    const platform::FileDescriptor fd = connectedTo(socket, limit);
    if (!fd.isOpen() || !sendAll(fd.get(), toCompactJson(request) + "\n")) return std::nullopt;
    ::shutdown(fd.get(), SHUT_WR);
    const std::optional<std::string> line = replyLine(fd.get(), deadline);
    if (!line) return std::nullopt;
    try {
        return parseJson(*line);
    } catch (const JsonError&) {
        return std::nullopt;
    }
}

std::optional<pid_t> controlSocketServer(const std::string& socket, std::chrono::milliseconds limit) {
    const platform::FileDescriptor fd = connectedTo(socket, limit);
    ucred peer{};
    socklen_t size = sizeof peer;
    // The kernel reports pid 0 for a peer it can't name in the caller's pid namespace, which is no
    // use as a pid.
    if (!fd.isOpen() || ::getsockopt(fd.get(), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.pid <= 0) {
        return std::nullopt;
    }
    return peer.pid;
}

} // namespace qvn
