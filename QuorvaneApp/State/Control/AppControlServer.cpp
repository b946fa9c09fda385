#include "QuorvaneApp/State/Control/AppControlServer.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Support/SocketSend.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <system_error>

namespace qvn {
namespace {

constexpr int kBacklog = 16;
constexpr std::size_t kReadSize = 4096;
// After running out of descriptors, buffers or memory, accepting resumes
// after this pause instead of spinning.
constexpr std::chrono::milliseconds kAcceptBackOff{100};
// Connection threads left idle this long end.
constexpr std::chrono::seconds kIdleThreadLimit{5};

// Filled by the handler's task on the main executor, read once by the
// connection's thread after its wait; a result stored later is dropped with
// the box.
struct ResultBox {
    std::mutex mutex;
    std::condition_variable filled;
    std::optional<std::string> reply;
};

bool peerIsThisUser(int fd) {
    ucred peer{};
    socklen_t length = sizeof peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == ::getuid();
}

void setReadTimeout(int fd, std::chrono::milliseconds timeout) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(timeout);
    const timeval value{static_cast<time_t>(seconds.count()),
                        static_cast<suseconds_t>(std::chrono::microseconds(timeout - seconds).count())};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &value, sizeof value);
}

// The bytes up to the first "\n"; nothing when the stream ends, fails, falls
// silent or passes the limit first. The limit is checked before each read.
std::optional<std::string> readRequestLine(int fd, std::size_t limit) {
    std::string gathered;
    char scratch[kReadSize];
    while (gathered.size() < limit) {
        const auto count = ::read(fd, scratch, sizeof scratch);
        if (count <= 0) return std::nullopt;
        const auto searchFrom = gathered.size();
        gathered.append(scratch, static_cast<std::size_t>(count));
        const auto newline = gathered.find('\n', searchFrom);
        if (newline != std::string::npos) return gathered.substr(0, newline);
    }
    return std::nullopt;
}

bool descriptorIsGone(int error) { return error == EBADF || error == ENOTSOCK || error == EINVAL; }

} // namespace

std::filesystem::path controlSocketPath(const std::filesystem::path& configURL) {
    return configURL.parent_path() / "control.sock";
}

AppControlServer::AppControlServer(std::string path, Executor& mainExecutor, Handler handler,
                                   AppControlServerLimits limits, Accept accept)
    : path_(std::move(path)), mainExecutor_(mainExecutor), handler_(std::move(handler)), limits_(limits),
      accept_(std::move(accept)), connections_(limits.connectionThreads, kIdleThreadLimit) {}

// Going away is not a quit: a path this server never bound may belong to
// another instance, so only its own socket file is removed.
AppControlServer::~AppControlServer() { end(false); }

int AppControlServer::systemAccept(int listenFd) { return ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC); }

bool AppControlServer::start() {
    {
        const std::lock_guard lock(mutex_);
        if (stopped_ || listenFd_ >= 0) return false;
    }
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (!bindAndListen(fd)) {
        ::close(fd);
        return false;
    }
    const std::lock_guard lock(mutex_);
    if (stopped_) {
        ::close(fd);
        return false;
    }
    listenFd_ = fd;
    acceptThread_ = std::thread([this, fd] { acceptLoop(fd); });
    return true;
}

bool AppControlServer::bindAndListen(int fd) {
    const auto address = helperSocketAddress(path_);
    if (!address || path_.empty()) return false;
    // Whatever a crashed run (or an older instance) left there is replaced.
    ::unlink(path_.c_str());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) return false;
    struct stat bound{};
    if (::lstat(path_.c_str(), &bound) == 0) {
        const std::lock_guard lock(mutex_);
        bound_ = true;
        boundDevice_ = bound.st_dev;
        boundInode_ = bound.st_ino;
    }
    ::chmod(path_.c_str(), 0600);
    return ::listen(fd, kBacklog) == 0;
}

void AppControlServer::stop() { end(true); }

void AppControlServer::end(bool removeUnboundPath) {
    int fd = -1;
    bool bound = false;
    {
        const std::lock_guard lock(mutex_);
        if (stopped_) return;
        stopped_ = true;
        fd = listenFd_;
        listenFd_ = -1;
        bound = bound_;
    }
    stopping_.notify_all();
    // Wakes the accept call; the descriptor is closed only once the loop has
    // ended, so it cannot be reused under it.
    if (fd >= 0) ::shutdown(fd, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    if (fd >= 0) ::close(fd);
    struct stat current{};
    const bool stillOurs = ::lstat(path_.c_str(), &current) == 0 && current.st_dev == boundDevice_ &&
                           current.st_ino == boundInode_;
    if (bound ? stillOurs : removeUnboundPath) ::unlink(path_.c_str());
}

bool AppControlServer::stopped() {
    const std::lock_guard lock(mutex_);
    return stopped_;
}

bool AppControlServer::pause() {
    std::unique_lock lock(mutex_);
    return !stopping_.wait_for(lock, kAcceptBackOff, [this] { return stopped_; });
}

// Accepts until stop() or until the listening descriptor is gone; passing
// failures are retried so that one bad moment does not end the control API
// for the rest of the run.
void AppControlServer::acceptLoop(int listenFd) {
    int error = 0;
    for (;;) {
        const int fd = accept_(listenFd);
        if (fd >= 0) {
            try {
                connections_.submit([this, fd] { serve(fd); });
            } catch (const std::system_error&) {
                ::close(fd);
            }
            continue;
        }
        error = errno;
        if (stopped()) return;
        if (error == EINTR || error == ECONNABORTED) continue;
        if (descriptorIsGone(error)) break;
        // Out of descriptors, buffers or memory, or a failure of the kind
        // the next connection may not meet: wait, then go on.
        if (!pause()) return;
    }
    logLine(std::string("[QVN] control server stopped: ") + std::strerror(error));
}

void AppControlServer::serve(int fd) {
    // Another account's connection is closed before a byte is read or
    // written, whatever the socket file's mode.
    if (!peerIsThisUser(fd)) {
        ::close(fd);
        return;
    }
    setReadTimeout(fd, limits_.readTimeout);
    const auto line = readRequestLine(fd, limits_.requestLimit);
    if (line) {
        auto box = std::make_shared<ResultBox>();
        spawn(mainExecutor_, [handler = handler_, request = *line, box]() -> Task<void> {
            std::string reply;
            try {
                reply = co_await handler(request);
            } catch (const std::exception& error) {
                logLine(std::string("[QVN] control request failed: ") + error.what());
            }
            const std::lock_guard lock(box->mutex);
            box->reply = std::move(reply);
            box->filled.notify_all();
        });
        std::string reply;
        {
            std::unique_lock lock(box->mutex);
            box->filled.wait_for(lock, limits_.handlerWait, [&box] { return box->reply.has_value(); });
            if (box->reply) reply = std::move(*box->reply);
        }
        if (!reply.empty()) sendAll(fd, reply + '\n');
    }
    ::close(fd);
}

} // namespace qvn
