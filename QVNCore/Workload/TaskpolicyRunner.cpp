/*
 * Runs taskpolicy as a child process and reports whether it succeeded. Both entry points refuse
 * guarded pids first and then share run(), which blocks until the child ends; apply moves that
 * wait off the caller's thread through offMain, while applySync stays on it.
 */
#include "QVNCore/Workload/TaskpolicyRunner.hpp"

#include "QVNCore/Async/OffMain.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"
#include "platform/Spawn.hpp"

#include <fcntl.h>
#include <unistd.h>


namespace qvn {

Task<bool> TaskpolicyRunner::apply(RuleMode mode, pid_t pid) {
    if (isGuarded(pid)) co_return false;
    const bool applied = co_await offMain(*executor_, [mode, pid] { return run(mode, pid); });
    co_return applied;
}

bool TaskpolicyRunner::applySync(RuleMode mode, pid_t pid) {
    if (isGuarded(pid)) return false;
    return run(mode, pid);
}

// Pid 1 is launchd on macOS, and 0 or a negative number names no single process.
bool TaskpolicyRunner::isGuarded(pid_t pid) { return pid < 2 || pid == ::getpid() || pid == ::getppid(); }

bool TaskpolicyRunner::run(RuleMode mode, pid_t pid) {
    const platform::FileDescriptor devNull(::open("/dev/null", O_WRONLY | O_CLOEXEC));
    if (!devNull.isOpen()) return false;
    pid_t child = -1;
    try {
        platform::SpawnRequest request{executable, taskpolicyArguments(mode, pid), {}};
        request.stdoutFd = devNull.get();
        request.stderrFd = devNull.get();
        child = platform::spawnProcess(request);
    } catch (const platform::SpawnError&) {
        // A tool that cannot be launched applied nothing; the reason is not kept.
    }
    // Still -1 when the launch threw, so there is no child to wait for.
    if (child < 0) return false;
    const auto ended = platform::waitForExit(child);
    return ended && ended->succeeded();
}

} // namespace qvn
