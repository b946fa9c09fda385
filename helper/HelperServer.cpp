#include "helper/HelperServer.hpp"

#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/HomeFolder.hpp"
#include "helper/HelperConnection.hpp"
#include "helper/HelperLog.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <chrono>
#include <system_error>

namespace qvn::helper {
namespace {

constexpr int kBacklog = 16;
// Enough for bursts of concurrent requests, each mostly waiting on a child;
// further connections wait for a free worker.
constexpr std::size_t kWorkerThreads = 64;
// Workers left idle this long end, so a burst leaves no threads behind.
constexpr std::chrono::seconds kWorkerIdleLimit{5};
// After an accept failure that a retry cannot mend at once (out of
// descriptors or memory), accepting resumes after this pause.
constexpr int kAcceptPauseMilliseconds = 50;

std::string decimal(long value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string errorText() { return std::strerror(errno); }

std::filesystem::path pidFilePath() { return homeFolder() / ".qvn" / "qvn-helper.pid"; }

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
    return S_ISLNK(mode) && ::stat(path.c_str(), &target) != 0 && errno == ENOENT;
}

// A socket there is stale (or a running instance's, which this one takes
// over); a user's file of the same name is never removed.
bool clearSocketPath(const std::string& path) {
    struct stat status{};
    if (::lstat(path.c_str(), &status) != 0) return true;
    if (!S_ISSOCK(status.st_mode) && !isDanglingLink(path, status.st_mode)) {
        log("not removing " + path + ": it is " + fileKind(status.st_mode) + ", not a socket");
        return false;
    }
    ::unlink(path.c_str());
    return true;
}

} // namespace

HelperServer::HelperServer(std::string socketPath, bool isDefaultPath)
    : socketPath_(std::move(socketPath)), isDefaultPath_(isDefaultPath), workers_(kWorkerThreads, kWorkerIdleLimit) {}

HelperServer::~HelperServer() { stopAccepting(); }

bool HelperServer::start() {
    // An empty path binds an automatic abstract address that no client could
    // ever find.
    if (socketPath_.empty()) {
        log("empty socket path");
        return false;
    }
    if (!helperSocketAddress(socketPath_)) {
        log("socket path too long: " + socketPath_);
        return false;
    }
    if (!clearSocketPath(socketPath_)) return false;
    stopEvent_ = platform::FileDescriptor(::eventfd(0, EFD_CLOEXEC));
    if (!stopEvent_.isOpen()) {
        log("eventfd() failed: " + errorText());
        return false;
    }
    // Non-blocking, so a connection that vanished between poll and accept
    // cannot hold up stopAccepting.
    listening_ = platform::FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (!listening_.isOpen()) {
        log("socket() failed: " + errorText());
        return false;
    }
    const int reuse = 1;
    ::setsockopt(listening_.get(), SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (!bindAndListen()) return false;
    if (isDefaultPath_) writePidFile();
    log("listening on " + socketPath_ + ", pid " + decimal(::getpid()));
    return true;
}

bool HelperServer::bindAndListen() {
    const auto address = helperSocketAddress(socketPath_);
    if (::bind(listening_.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        log("bind failed: " + errorText());
        return false;
    }
    struct stat bound{};
    if (::lstat(socketPath_.c_str(), &bound) == 0) {
        boundDevice_ = bound.st_dev;
        boundInode_ = bound.st_ino;
    }
    ::chmod(socketPath_.c_str(), 0600);
    if (::listen(listening_.get(), kBacklog) != 0) {
        log("listen failed: " + errorText());
        return false;
    }
    return true;
}

void HelperServer::writePidFile() const {
    const auto path = pidFilePath();
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    try {
        writeFileAtomically(path, decimal(::getpid()));
    } catch (const std::system_error&) {
        // The daemon serves without a pid file.
    }
}

void HelperServer::serveInBackground() {
    acceptThread_ = std::thread([this] { acceptLoop(); });
}

void HelperServer::stopAccepting() {
    if (!acceptThread_.joinable()) return;
    const eventfd_t one = 1;
    [[maybe_unused]] const auto written = ::write(stopEvent_.get(), &one, sizeof one);
    acceptThread_.join();
}

bool HelperServer::waitForConnection() const {
    std::array<pollfd, 2> watched{{{listening_.get(), POLLIN, 0}, {stopEvent_.get(), POLLIN, 0}}};
    while (::poll(watched.data(), watched.size(), -1) < 0) {
        if (errno != EINTR) pause();
    }
    return watched[1].revents == 0;
}

void HelperServer::pause() const {
    pollfd stop{stopEvent_.get(), POLLIN, 0};
    ::poll(&stop, 1, kAcceptPauseMilliseconds);
}

// Accepts for the life of the process: no failure ends the loop, or the app
// could never give sleep back while launchd sees a live helper.
void HelperServer::acceptLoop() {
    bool failing = false;
    while (waitForConnection()) acceptOne(failing);
}

// `failing` keeps a lasting failure to one log line until accepting works
// again.
void HelperServer::acceptOne(bool& failing) {
    const int fd = ::accept4(listening_.get(), nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) {
        failing = false;
        try {
            workers_.submit([fd] { serveConnection(fd); });
        } catch (const std::system_error&) {
            ::close(fd);
        }
        return;
    }
    const int error = errno;
    if (error == EINTR || error == ECONNABORTED || error == EAGAIN || error == EWOULDBLOCK) return;
    if (!failing) log("accept failed, pausing: " + std::string(std::strerror(error)));
    failing = true;
    pause();
}

void HelperServer::cleanUp() {
    if (listening_.isOpen()) {
        struct stat current{};
        if (::lstat(socketPath_.c_str(), &current) == 0 && current.st_dev == boundDevice_ &&
            current.st_ino == boundInode_) {
            ::unlink(socketPath_.c_str());
        }
        listening_.close();
    }
    if (isDefaultPath_) {
        std::error_code ignored;
        std::filesystem::remove(pidFilePath(), ignored);
    }
}

} // namespace qvn::helper
