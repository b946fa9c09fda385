#include "helper/HelperServer.hpp"

#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/HomeFolder.hpp"
#include "helper/HelperConnection.hpp"
#include "helper/HelperLog.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

namespace qvn::helper {
namespace {

constexpr int kBacklog = 16;

std::string decimal(long value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

std::string errorText() { return std::strerror(errno); }

std::filesystem::path pidFilePath() { return homeFolder() / ".qvn" / "qvn-helper.pid"; }

void serveDetached(int fd) {
    try {
        std::thread(serveConnection, fd).detach();
    } catch (const std::system_error&) {
        ::close(fd);
    }
}

} // namespace

HelperServer::HelperServer(std::string socketPath, bool isDefaultPath)
    : socketPath_(std::move(socketPath)), isDefaultPath_(isDefaultPath) {}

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
    ::unlink(socketPath_.c_str());
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        log("socket() failed: " + errorText());
        return false;
    }
    const int reuse = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    if (!bindAndListen()) return false;
    if (isDefaultPath_) writePidFile();
    log("listening on " + socketPath_ + ", pid " + decimal(::getpid()));
    return true;
}

bool HelperServer::bindAndListen() {
    const auto address = helperSocketAddress(socketPath_);
    if (::bind(listenFd_, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        log("bind failed: " + errorText());
        return false;
    }
    struct stat bound{};
    if (::lstat(socketPath_.c_str(), &bound) == 0) {
        boundDevice_ = bound.st_dev;
        boundInode_ = bound.st_ino;
    }
    ::chmod(socketPath_.c_str(), 0600);
    if (::listen(listenFd_, kBacklog) != 0) {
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
    std::thread([this] { acceptLoop(); }).detach();
}

void HelperServer::acceptLoop() const {
    for (;;) {
        const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            serveDetached(fd);
        } else if (errno != EINTR) {
            return;
        }
    }
}

void HelperServer::cleanUp() {
    if (listenFd_ >= 0) {
        struct stat current{};
        if (::lstat(socketPath_.c_str(), &current) == 0 && current.st_dev == boundDevice_ &&
            current.st_ino == boundInode_) {
            ::unlink(socketPath_.c_str());
        }
        ::close(listenFd_);
        listenFd_ = -1;
    }
    if (isDefaultPath_) {
        std::error_code ignored;
        std::filesystem::remove(pidFilePath(), ignored);
    }
}

} // namespace qvn::helper
