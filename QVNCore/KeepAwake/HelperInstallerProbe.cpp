#include "QVNCore/KeepAwake/HelperInstaller.hpp"

#include "QVNCore/Support/Text.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string_view>
#include <thread>

namespace qvn {
namespace {

constexpr int kVerifyAttempts = 40;
constexpr auto kVerifyPause = std::chrono::milliseconds(50);

std::optional<pid_t> startCandidate(const std::filesystem::path& binary, const std::string& socketPath) {
    const platform::FileDescriptor devNull(::open("/dev/null", O_RDWR | O_CLOEXEC));
    if (!devNull.isOpen()) return std::nullopt;
    std::optional<pid_t> child;
    try {
        platform::SpawnRequest request{binary.string(), {"--socket", socketPath}, {}};
        request.stdoutFd = devNull.get();
        request.stderrFd = devNull.get();
        child = platform::spawnProcess(request);
    } catch (const platform::SpawnError&) {
        // A program that cannot start has not answered.
    }
    return child;
}

void terminate(pid_t child) {
    ::kill(child, SIGTERM);
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace

bool HelperInstaller::isStatusReply(const std::optional<std::string>& reply) { return reply == "0" || reply == "1"; }

std::optional<std::string> HelperInstaller::statusOverSocket(const std::string& socketPath) {
    const platform::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket.isOpen()) return std::nullopt;
    const timeval oneSecond{1, 0};
    ::setsockopt(socket.get(), SOL_SOCKET, SO_RCVTIMEO, &oneSecond, sizeof oneSecond);
    ::setsockopt(socket.get(), SOL_SOCKET, SO_SNDTIMEO, &oneSecond, sizeof oneSecond);
    const auto address = helperSocketAddress(socketPath);
    if (!address) return std::nullopt;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        return std::nullopt;
    }
    // A squatter's "0" must not pass for a helper (restorePrevious would
    // report a restored v2 that is not there).
    if (helperPeer(socket.get()) != HelperPeer::trusted) return std::nullopt;
    constexpr std::string_view request = "STATUS\n";
    if (::send(socket.get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
        return std::nullopt;
    }
    ::shutdown(socket.get(), SHUT_WR);
    char buffer[256];
    const auto count = ::read(socket.get(), buffer, sizeof buffer);
    if (count < 1) return std::nullopt;
    return trimWhitespaceAndNewlines(decodeUtf8Lossy(std::string_view(buffer, static_cast<std::size_t>(count))));
}

bool HelperInstaller::verifyHelper(const std::filesystem::path& binary, const std::string& socketPath,
                                   const StatusProbe& probe) {
    const auto child = startCandidate(binary, socketPath);
    if (!child) return false;
    bool answered = false;
    for (int attempt = 0; attempt < kVerifyAttempts && !answered; ++attempt) {
        answered = isStatusReply(probe(socketPath));
        if (!answered) std::this_thread::sleep_for(kVerifyPause);
    }
    // Also a candidate that has already exited is reaped here.
    terminate(*child);
    return answered;
}

} // namespace qvn
