/*
 * Forks a child that holds the client connections, so they use its descriptor limit and not the
 * test's. After each round the child writes its count of open connections to a pipe, and the
 * parent drains that pipe without blocking whenever rounds() or open() is called. The destructor
 * kills and reaps the child.
 */
#include "support/TrickleCrowd.hpp"

#include "QVNCore/Socket/UnixSocketAddress.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace qvn::testing {
namespace {

constexpr int kReportFd = 3;

long long monotonicMilliseconds() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

using Sends = TrickleCrowd::Sends;

// One byte without waiting, or none; false once the server has closed its
// end.
bool stillOpen(int fd, Sends sends) {
    if (sends != Sends::aByteEachRound) {
        // POLLIN is not asked for, so an unread reply does not count; a result of 0 means no
        // hang-up or error.
        pollfd watched{fd, POLLRDHUP, 0};
        return ::poll(&watched, 1, 0) == 0;
    }
    const ssize_t sent = ::send(fd, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    // A full buffer only means the server is not reading, so the connection still counts as open.
    return sent == 1 || (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
}

bool sendRequest(int fd, Sends sends, const std::string& request) {
    if (sends != Sends::requestAgainOnceClosed) return true;
    return ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size());
}

// Waits up to a second while the server's backlog is full, as a client
// that keeps trying does.
int connectNow(const UnixSocketAddress& address, Sends sends, const std::string& request) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return -1;
    // The same limit bounds the blocking send in sendRequest.
    const timeval patience{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.length) != 0 ||
        !sendRequest(fd, sends, request) || !stillOpen(fd, sends)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Only calls that are safe after fork in a threaded process; `fds` and
// `request` were made before the fork.
[[noreturn]] void trickle(const UnixSocketAddress& address, std::vector<int>& fds, Sends sends,
                          const std::string& request, long long roundMs, long long limitMs, int report) {
    // Taken before connecting, so the time spent opening the crowd counts towards the limit.
    const long long end = monotonicMilliseconds() + limitMs;
    // With the pipe moved to 3, one call can close everything above it, including inherited copies
    // of the test's sockets that would otherwise stay open here.
    if (::dup2(report, kReportFd) != kReportFd) ::_exit(1);
    ::close_range(kReportFd + 1, ~0U, 0);
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);
    for (int& fd : fds) {
        if (monotonicMilliseconds() < end) fd = connectNow(address, sends, request);
    }
    while (monotonicMilliseconds() < end) {
        int open = 0;
        for (int& fd : fds) {
            if (fd >= 0 && stillOpen(fd, sends)) {
                ++open;
                continue;
            }
            if (fd >= 0) ::close(fd);
            // Other crowds never refill a slot. A new connection is counted from the next round:
            // if 2 of 5 were closed, this round reports 3.
            fd = sends == Sends::requestAgainOnceClosed ? connectNow(address, sends, request) : -1;
        }
        if (::write(kReportFd, &open, sizeof open) != sizeof open) ::_exit(1);
        // A round of 1500 ms becomes 1 s and 500,000,000 ns, as nanoseconds must stay below one
        // second.
        const timespec pause{static_cast<time_t>(roundMs / 1000), static_cast<long>(roundMs % 1000) * 1'000'000};
        ::nanosleep(&pause, nullptr);
    }
    ::_exit(0);
}

} // namespace

TrickleCrowd::TrickleCrowd(const std::string& path, int connections, std::chrono::milliseconds round,
                           std::chrono::seconds limit, Sends sends, const std::string& request) {
    const auto address = unixSocketAddress(path);
    int channel[2];
    // An early return leaves child_ at -1, which started() reports as false.
    if (!address || ::pipe2(channel, O_CLOEXEC) != 0) return;
    std::vector<int> fds(static_cast<std::size_t>(connections), -1);
    child_ = ::fork();
    if (child_ == 0) {
        trickle(*address, fds, sends, request, round.count(), std::chrono::milliseconds(limit).count(), channel[1]);
    }
    ::close(channel[1]);
    reports_ = platform::FileDescriptor(channel[0]);
    ::fcntl(reports_.get(), F_SETFL, O_NONBLOCK);
}

TrickleCrowd::~TrickleCrowd() {
    // Needed because kill with -1 would signal every process the test may signal.
    if (child_ <= 0) return;
    ::kill(child_, SIGKILL);
    ::waitpid(child_, nullptr, 0);
}

void TrickleCrowd::takeReports() {
    int open = 0;
    // The newest count wins. An empty pipe or an ended child stops the loop and leaves the last
    // count in place.
    while (reports_.isOpen() && ::read(reports_.get(), &open, sizeof open) == sizeof open) {
        ++rounds_;
        open_ = open;
    }
}

int TrickleCrowd::rounds() {
    takeReports();
    return rounds_;
}

int TrickleCrowd::open() {
    takeReports();
    return open_;
}

} // namespace qvn::testing
