#pragma once
// The few POSIX habits every caller shares, written once: retrying a call
// that a signal interrupted, describing an errno, and waiting for a child
// that spawnProcess started.

#include <sys/types.h>

#include <cerrno>
#include <optional>
#include <string>

namespace qvn::platform {

// Calls `call` again for as long as it fails with -1 and EINTR; its last
// result, with errno as that call left it.
template <typename Call>
auto retryAfterSignal(Call&& call) -> decltype(call()) {
    decltype(call()) result;
    do {
        result = call();
    } while (result == -1 && errno == EINTR);
    return result;
}

// The C library's description of `error`, safe from any thread ("Unknown
// error N" for a number it does not know).
std::string errorText(int error);

// How a child ended: its exit code, or the signal that ended it. Callers
// that report a single number choose, in one visible line, between the
// signal's number and the shell's 128 + n.
struct ExitStatus {
    bool exited = false;
    int code = 0;   // when exited
    int signal = 0; // when ended by a signal
    bool operator==(const ExitStatus&) const = default;
    bool succeeded() const { return exited && code == 0; }
    // The shell's convention: the code, or 128 + the signal's number.
    int shellCode() const { return exited ? code : 128 + signal; }
};

// Reaps `pid` (a process id, or -group as waitpid takes it), retrying after
// signals. Nothing when there is no such child (it was reaped already).
std::optional<ExitStatus> waitForExit(pid_t pid);

// Reaps `pid` only when it has already ended. Nothing while it runs (errno
// 0) or when there is no such child (errno ECHILD).
std::optional<ExitStatus> exitIfEnded(pid_t pid);

} // namespace qvn::platform
