/*
 * Wraps waitpid for blocking and non-blocking waits and decodes its status word into an exit code
 * or a signal number.
 */
#include "platform/Posix.hpp"

#include <sys/wait.h>

#include <cstring>

namespace qvn::platform {
namespace {

ExitStatus decode(int status) {
    if (WIFEXITED(status)) return {true, WEXITSTATUS(status), 0};
    return {false, 0, WIFSIGNALED(status) ? WTERMSIG(status) : 0};
}

std::optional<ExitStatus> reap(pid_t pid, int options) {
    int status = 0;
    // waitpid returns 0 for a child still running without setting errno, so clearing it first lets
    // callers tell that case from ECHILD.
    errno = 0;
    const pid_t got = retryAfterSignal([&] { return ::waitpid(pid, &status, options); });
    if (got <= 0) return std::nullopt;
    return decode(status);
}

} // namespace

std::string errorText(int error) {
    const char* description = ::strerrordesc_np(error);
    return description != nullptr ? description : "Unknown error " + std::to_string(error);
}

std::optional<ExitStatus> waitForExit(pid_t pid) { return reap(pid, 0); }

std::optional<ExitStatus> exitIfEnded(pid_t pid) { return reap(pid, WNOHANG); }

} // namespace qvn::platform
