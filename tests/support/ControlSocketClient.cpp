/*
 * Talks to a Unix stream socket either from this process or from a forked one. connectTo() makes
 * the connection for controlExchange(), which then blocks until the server closes.
 * controlExchangeFromProcess() lets a child do the blocking and relays the reply through a pipe,
 * which the parent empties between steps of the executor.
 */
#include "support/ControlSocketClient.hpp"
#include "platform/Posix.hpp"

#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "QVNCore/Support/SocketSend.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

namespace qvn::testing {
namespace {

// Only calls that are safe after fork in a threaded process.
[[noreturn]] void exchangeInChild(const UnixSocketAddress& address, const std::string& bytes, int out) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0) ::_exit(1);
    if (::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) ::_exit(1);
    char buffer[512];
    ssize_t count = 0;
    // Stops at the server's close. The pipe's write end blocks while full, so this loop goes no
    // faster than the parent drains it.
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0) {
        if (::write(out, buffer, static_cast<std::size_t>(count)) != count) ::_exit(1);
    }
    ::_exit(0);
}

// Ends on end of file or on an error. On a blocking socket that means the peer's close; on the
// non-blocking pipe it also means "empty for now", so it can be called again and again.
void drain(int fd, std::string& into) {
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(fd, buffer, sizeof buffer)) > 0) into.append(buffer, static_cast<std::size_t>(count));
}

} // namespace

platform::FileDescriptor connectTo(const std::string& path) {
    const auto address = unixSocketAddress(path);
    platform::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!address || !fd.isOpen()) return {};
    // Bounds connect() too, which waits while the server's backlog is full.
    const timeval patience{10, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) return {};
    // A zero timeout means none: sends on the returned socket may block without limit.
    const timeval none{0, 0};
    ::setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    return fd;
}

std::optional<std::string> controlExchange(const std::string& path, const std::string& bytes, bool halfClose) {
    const platform::FileDescriptor fd = connectTo(path);
    if (!fd.isOpen()) return std::nullopt;
    sendAll(fd.get(), bytes);
    // Gives the server an end of input while the reply can still come back.
    if (halfClose) ::shutdown(fd.get(), SHUT_WR);
    std::string reply;
    drain(fd.get(), reply);
    return reply;
}

std::optional<std::string> controlExchangeFromProcess(const std::string& path, const std::string& bytes,
                                                      ManualExecutor& executor) {
    // Worked out before fork(), because building it in the child could allocate memory.
    const auto address = unixSocketAddress(path);
    int channel[2];
    if (!address || ::pipe2(channel, O_CLOEXEC) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) exchangeInChild(*address, bytes, channel[1]);
    ::close(channel[1]);
    ::fcntl(channel[0], F_SETFL, O_NONBLOCK);
    std::string reply;
    // Set by the condition below; `ended` is true only when it holds a value.
    std::optional<platform::ExitStatus> status;
    // Read as it comes, so a long reply never fills the pipe.
    const bool ended = child > 0 && executor.runUntil(
                                        [&] {
                                            drain(channel[0], reply);
                                            return (status = platform::exitIfEnded(child)).has_value();
                                        },
                                        std::chrono::seconds(30));
    // A child that outlasts the thirty seconds is killed, then reaped so that it leaves no zombie.
    // After a failed fork there is nothing to do.
    if (child > 0 && !ended) {
        ::kill(child, SIGKILL);
        platform::waitForExit(child);
    }
    // Picks up what is still in the pipe, such as bytes written between the last drain and the
    // child's end.
    drain(channel[0], reply);
    ::close(channel[0]);
    if (!ended || !status->succeeded()) return std::nullopt;
    return reply;
}

} // namespace qvn::testing
