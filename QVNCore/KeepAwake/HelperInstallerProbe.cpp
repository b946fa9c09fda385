#include "QVNCore/KeepAwake/HelperInstaller.hpp"

#include "QVNCore/KeepAwake/HelperClient.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"
#include "platform/Spawn.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace qvn {
namespace {

constexpr int kVerifyAttempts = 40;
constexpr auto kVerifyPause = std::chrono::milliseconds(50);
constexpr double kProbeTimeoutSeconds = 1.0;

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
    platform::waitForExit(child);
}

} // namespace

bool HelperInstaller::isStatusReply(const std::optional<std::string>& reply) { return reply == "0" || reply == "1"; }

// A squatter's "0" must not pass for a helper (restorePrevious would report a
// restored v2 that is not there): the exchange accepts only a trusted peer.
std::optional<std::string> HelperInstaller::statusOverSocket(const std::string& socketPath) {
    try {
        return helperExchange(socketPath, "STATUS\n", kProbeTimeoutSeconds);
    } catch (const HelperError&) {
        return std::nullopt;
    }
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
