#pragma once
// A pid namespace of a test's own, in which the test chooses the pid its
// next process gets, as a pid reused by the system would come. The body
// runs as the namespace's first process, in a mount namespace of its own
// with /proc mounted for the new pids, so it sees only the processes it
// starts; or, as a container that shares the machine's /proc runs, with
// that /proc, where its own pids name other processes. Once the body ends,
// the kernel ends every process left in the namespace, and the mounts go
// with it.

#include <sys/types.h>

#include <functional>
#include <string>

namespace qvn::testing {

struct PidNamespaceRun {
    // Why the namespace could not be made (no right to); empty when it was.
    std::string unavailable;
    // The body ran to its end without a failed check. Its failures are
    // printed as they happen, as in any test.
    bool passed = false;
};

// Runs `body` there and waits for it; a body that outlives kHangLimit is
// ended and fails.
enum class ProcView { own, machines };
PidNamespaceRun runInPrivatePidNamespace(const std::function<void()>& body, ProcView proc = ProcView::own);

// Inside the namespace: the next process started gets `pid`, as long as no
// other starts first. False when the kernel refuses.
bool nextPidWillBe(pid_t pid);

} // namespace qvn::testing
