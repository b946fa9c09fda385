/*
 * Decides whether the file at a socket path may be removed, and removes it. clearSocketPath serves
 * a starting server: it looks at the kind of file first and, where a live server must be kept,
 * then tries a connection. socketFileIdentity and removeSocketFileIfSame serve a stopping one,
 * which compares the file now at the path with the one it recorded.
 */
#include "QVNCore/Socket/SocketFile.hpp"

#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace qvn {
namespace {

const char* fileKind(mode_t mode) {
    if (S_ISREG(mode)) return "a regular file";
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a named pipe";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "not a socket";
}

bool isDanglingLink(const std::string& path, mode_t mode) {
    struct stat target{};
    // The mode comes from lstat and describes the link, while stat follows it. Only ENOENT counts
    // as dangling; a target that cannot be reached for another reason keeps its link.
    return S_ISLNK(mode) && ::stat(path.c_str(), &target) != 0 && errno == ENOENT;
}

// A server that lives takes the connection, or would once its backlog has
// room; the socket of one that ended refuses it. Asked without waiting, so a
// busy server cannot hold the caller.
bool isServed(const std::string& path) {
    const auto address = unixSocketAddress(path);
    const platform::FileDescriptor probe(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!address || !probe.isOpen()) return false;
    const int connected = platform::retryAfterSignal([&] {
        return ::connect(probe.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length);
    });
    // On a non-blocking Unix socket EAGAIN means the listener's backlog is full, so someone is
    // still listening. A socket file left behind gives ECONNREFUSED.
    return connected == 0 || errno == EAGAIN;
}

} // namespace

std::optional<std::string> clearSocketPath(const std::string& path, ServedSocket served) {
    struct stat status{};
    // lstat does not follow a link, so a link to a live socket is reported as a link and stays.
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    if (!S_ISSOCK(status.st_mode) && !isDanglingLink(path, status.st_mode)) {
        return std::string("it is ") + fileKind(status.st_mode) + ", not a socket";
    }
    if (served == ServedSocket::keep && S_ISSOCK(status.st_mode) && isServed(path)) {
        return std::string("a running process serves it");
    }
    ::unlink(path.c_str());
    return std::nullopt;
}

std::optional<SocketFileIdentity> socketFileIdentity(const std::string& path) {
    struct stat status{};
    if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
    return SocketFileIdentity{status.st_dev, status.st_ino};
}

void removeSocketFileIfSame(const std::string& path, const SocketFileIdentity& identity) {
    // When the path names nothing, the empty optional differs from any identity and nothing is
    // removed.
    if (socketFileIdentity(path) == identity) ::unlink(path.c_str());
}

} // namespace qvn
