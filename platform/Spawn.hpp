#pragma once
// The one way this system starts a child process. The executable path is
// mapped onto this machine first (stand-ins, real tools, refusals), and the
// child starts clean: default signal mask and dispositions, no inherited
// descriptors beyond its three standard ones, no SUDO_* variables unless the
// request sets them, and QVN_PLATFORM_ROOT naming the current root.

#include <sys/types.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace qvn::platform {

struct SpawnRequest {
    std::string executable;             // absolute macOS or local path
    std::vector<std::string> arguments; // without the program name
    std::vector<std::pair<std::string, std::string>> environment; // set in the child
    int stdinFd = -1;  // -1 inherits (a closed standard input is tolerated)
    int stdoutFd = -1; // -1 inherits
    int stderrFd = -1; // -1 inherits
};

// The child could not be started; what() is the launch error's description.
class SpawnError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Starts the child and returns its pid; the caller reaps it. Throws
// SpawnError when the path is refused (nothing runs) or the program could not
// be executed (the child never ran it and has been reaped).
pid_t spawnProcess(const SpawnRequest& request);

// Runs the request's program in place of this process: the path mapped and
// the environment made as spawnProcess does, the signal mask cleared, and
// no descriptor kept beyond this process's standard three (the request's
// descriptors are not looked at). Returns only by throwing SpawnError when
// the path is refused or the program could not be executed; this process
// then goes on with its descriptors and signal mask as they were.
void replaceProcess(const SpawnRequest& request);

// Both ends close on exec and never sit on descriptors 0-2, so a parent whose
// standard input is closed cannot hand a pipe end to a child as stdin by
// accident. Throws SpawnError.
struct Pipe {
    int readFd = -1;
    int writeFd = -1;
};
Pipe makePipe();

} // namespace qvn::platform
