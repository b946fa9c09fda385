#include "helper/HelperConnection.hpp"

#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Support/SocketSend.hpp"
#include "QVNCore/Support/Text.hpp"
#include "platform/Descriptors.hpp"

#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <optional>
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

// No command word comes near this; a longer request is refused unread.
constexpr std::size_t kLongestRequest = 64 * 1024;

// A failed read, the receive time-out included, ends the request like the
// end of the stream. Nothing when the request is too long.
std::optional<std::string> readRequest(int fd) {
    std::string request;
    char buffer[4096];
    for (;;) {
        const auto count = ::read(fd, buffer, sizeof buffer);
        if (count <= 0) return request;
        if (request.size() + static_cast<std::size_t>(count) > kLongestRequest) return std::nullopt;
        request.append(buffer, static_cast<std::size_t>(count));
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

std::string replyTo(const std::string& request) {
    const auto command = helperCommand(trimWhitespaceAndNewlines(decodeUtf8Lossy(request)));
    if (!command) return "ERR";
    return run(*command);
}

} // namespace

// Another account's connection is answered before anything is read, so it
// cannot make the daemon hold its request either.
void serveConnection(int fd) {
    const platform::FileDescriptor connection(fd);
    setTimeouts(fd);
    std::optional<std::string> request;
    if (peerIsOwnAccount(fd)) request = readRequest(fd);
    sendAll(fd, request ? replyTo(*request) : "ERR");
}

} // namespace qvn::helper
