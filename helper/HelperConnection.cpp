#include "helper/HelperConnection.hpp"

#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Support/Text.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <string>

namespace qvn::helper {
namespace {

constexpr time_t kSocketTimeoutSeconds = 30;
constexpr double kCommandTimeLimitSeconds = 4.0;

void setTimeouts(int fd) {
    const timeval timeout{kSocketTimeoutSeconds, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
}

// A failed read, the receive time-out included, ends the request like the
// end of the stream.
std::string readRequest(int fd) {
    std::string request;
    char buffer[4096];
    for (;;) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) return request;
        request.append(buffer, static_cast<std::size_t>(count));
    }
}

void writeReply(int fd, const std::string& reply) {
    std::size_t written = 0;
    while (written < reply.size()) {
        const auto count = ::send(fd, reply.data() + written, reply.size() - written, MSG_NOSIGNAL);
        if (count <= 0) return;
        written += static_cast<std::size_t>(count);
    }
}

// The socket file's mode keeps other accounts out, but a loosened mode or a
// shared folder must not let them switch power settings: only a peer of the
// daemon's own account is served.
bool peerIsOwnAccount(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::geteuid();
}

std::string run(const HelperCommand& command) {
    try {
        return helperReply(command, BoundedProcess::run(command.executable, command.arguments, kCommandTimeLimitSeconds));
    } catch (const BoundedProcessError& error) {
        return helperFailureReply(error);
    } catch (const std::exception& error) {
        // A runner that cannot even set up (no pipes, no threads) is still a
        // failed command, never a silent success or a dead daemon.
        return std::string("ERR: ") + error.what();
    }
}

std::string replyTo(const std::string& request, bool trustedPeer) {
    const auto command = helperCommand(trimWhitespaceAndNewlines(decodeUtf8Lossy(request)));
    if (!command || !trustedPeer) return "ERR";
    return run(*command);
}

} // namespace

void serveConnection(int fd) {
    setTimeouts(fd);
    const std::string request = readRequest(fd);
    writeReply(fd, replyTo(request, peerIsOwnAccount(fd)));
    ::close(fd);
}

} // namespace qvn::helper
