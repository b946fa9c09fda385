/*
 * Runs a test body as pid 1 of a new pid namespace, using two forks. The outer child unshares and
 * forks the first process, which mounts /proc and runs the body. Setup errors come back as text
 * through a pipe, the body's result as an exit status passed up through the outer child.
 */
#include "support/PrivatePidNamespace.hpp"

#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"
#include "support/ProcessWait.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>

namespace qvn::testing {
namespace {

// Kept apart from 0 and 1, with which the body's own result is reported.
constexpr int kUnavailable = 2;

[[noreturn]] void refuse(int report, const char* step) {
    const std::string reason = std::string(step) + ": " + std::strerror(errno);
    [[maybe_unused]] const ssize_t written = ::write(report, reason.data(), reason.size());
    ::_exit(kUnavailable);
}

// The namespace's first process: its own view of /proc, unless asked to
// keep the machine's, then the body.
[[noreturn]] void runFirst(int report, const std::function<void()>& body, ProcView proc) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Mounts made private first; otherwise the new /proc could spread to the machine's own mount
    // namespace.
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) refuse(report, "mount --make-rprivate /");
    if (proc == ProcView::own && ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        refuse(report, "mount /proc");
    }
    ::close(report);
    // The pipe's end is closed by now, so the test's readAll returns and its time limit covers the
    // body.
    body();
    // _exit doesn't flush stdio, so printed failures would be lost without this.
    std::fflush(nullptr);
    ::_exit(::testing::Test::HasFailure() ? 1 : 0);
}

// Between the test and the namespace: makes it, starts its first process
// and answers with that process's status.
[[noreturn]] void runOuter(int report, const std::function<void()>& body, ProcView proc) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // CLONE_NEWPID leaves the caller in its old namespace and applies to its children, hence the
    // second fork.
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) refuse(report, "unshare");
    const pid_t first = ::fork();
    if (first < 0) refuse(report, "fork");
    if (first == 0) runFirst(report, body, proc);
    ::close(report);
    const std::optional<platform::ExitStatus> status = platform::waitForExit(first);
    ::_exit(status && status->exited ? status->code : 1);
}

std::string readAll(int descriptor) {
    std::string text;
    char buffer[256];
    for (;;) {
        const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return text;
        text.append(buffer, static_cast<std::size_t>(count));
    }
}

} // namespace

PidNamespaceRun runInPrivatePidNamespace(const std::function<void()>& body, ProcView proc) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return {"pipe: " + std::string(std::strerror(errno)), false};
    platform::FileDescriptor reading(ends[0]);
    platform::FileDescriptor writing(ends[1]);
    std::fflush(nullptr); // nothing buffered is written twice
    const pid_t outer = ::fork();
    if (outer < 0) return {"fork: " + std::string(std::strerror(errno)), false};
    if (outer == 0) runOuter(writing.release(), body, proc);
    // While this copy stays open, readAll would never reach the end of the pipe.
    writing.close();
    const std::string reason = readAll(reading.get());
    std::optional<platform::ExitStatus> status;
    if (!waitUntil([&] { return (status = platform::exitIfEnded(outer)).has_value(); }, kHangLimit)) {
        ::kill(outer, SIGKILL);
        // The outer child's death kills the first process through PR_SET_PDEATHSIG, and the kernel
        // then ends the rest of the namespace.
        status = platform::waitForExit(outer);
        ADD_FAILURE() << "the body in the private pid namespace hung";
    }
    // The reason is needed too: a body that exits with 2 itself has sent none and counts as
    // failed.
    if (status && status->exited && status->code == kUnavailable && !reason.empty()) return {reason, false};
    return {"", status && status->succeeded()};
}

bool nextPidWillBe(pid_t pid) {
    std::ofstream last("/proc/sys/kernel/ns_last_pid");
    // The kernel continues from the last pid given out: for 500, write 499.
    last << pid - 1;
    // A refused write shows up only once the buffer is flushed.
    last.flush();
    return static_cast<bool>(last);
}

} // namespace qvn::testing
