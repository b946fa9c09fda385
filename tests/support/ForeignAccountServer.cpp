/*
 * Forks a child that drops to another account, serves one connection on a Unix socket and exits.
 * The constructor blocks on a pipe until the child reports that it listens or fails to, and the
 * destructor ends the child.
 */
#include "support/ForeignAccountServer.hpp"
#include "platform/Posix.hpp"

#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <stdexcept>

namespace qvn::testing {
namespace {

constexpr uid_t kNobody = 65534;

// The one byte the child writes once it listens; false when it ends or stays
// silent.
bool waitForReadiness(int fd) {
    pollfd readable{fd, POLLIN, 0};
    char byte = 0;
    // If the child exits first, the closed pipe also wakes poll, but read then returns 0 and the
    // answer is false.
    return ::poll(&readable, 1, 10'000) == 1 && ::read(fd, &byte, 1) == 1;
}

[[noreturn]] void serve(const std::filesystem::path& path, const std::string& reply, int readyFd) {
    const auto address = unixSocketAddress(path.string());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // The order matters: the group changes while the process still has the right to do so, and
    // bind comes after both so that the socket file belongs to the other account.
    if (!address || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0 ||
        ::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0 ||
        ::chmod(path.c_str(), 0666) != 0 || ::listen(fd, 1) != 0) {
        ::_exit(1);
    }
    // The socket file exists from bind on, but connections fail until listen.
    [[maybe_unused]] const auto announced = ::write(readyFd, "r", 1);
    const int connection = ::accept(fd, nullptr, nullptr);
    [[maybe_unused]] const auto sent = ::write(connection, reply.data(), reply.size());
    ::_exit(0);
}

} // namespace

ForeignAccountServer::ForeignAccountServer(const std::filesystem::path& path, std::string reply) {
    std::array<int, 2> ready{};
    if (::pipe2(ready.data(), O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    pid_ = ::fork();
    if (pid_ == 0) serve(path, reply, ready[1]);
    ::close(ready[1]);
    // Needs this process's write end closed first, or a dead child would not show as end of file.
    listening_ = pid_ > 0 && waitForReadiness(ready[0]);
    ::close(ready[0]);
}

ForeignAccountServer::~ForeignAccountServer() {
    // After a failed fork `pid_` is -1, and kill(-1) would signal every process it may reach.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    platform::waitForExit(pid_);
}

} // namespace qvn::testing
