/*
 * Runs a program to its end and returns its status with everything it wrote. Standard output and
 * standard error share one pipe, so their text arrives in a single stream.
 */
#include "QVNCore/Services/MergedOutputRunner.hpp"

#include "QVNCore/Support/Text.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Spawn.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace qvn {
namespace {

std::int32_t waitForStatus(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // A signal's number is returned like an exit code: a process killed by SIGKILL gives 9, as
    // does one that exits with 9.
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return status;
}

} // namespace

MergedOutput MergedOutputRunner::run(const std::string& executable, const std::vector<std::string>& arguments) const {
    const platform::Pipe pipe = platform::makePipe();
    const platform::FileDescriptor readEnd(pipe.readFd);
    platform::FileDescriptor writeEnd(pipe.writeFd);
    platform::SpawnRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.stdoutFd = writeEnd.get();
    request.stderrFd = writeEnd.get();
    const pid_t pid = platform::spawnProcess(request);
    // Our copy of the write end must go, or the read never sees the end.
    writeEnd.close();
    // Read before waiting: a child that fills the pipe blocks until someone reads, and waiting
    // first would then never end.
    const std::string bytes = platform::readToEnd(readEnd.get());
    return {waitForStatus(pid), decodeUtf8Lossy(bytes)};
}

} // namespace qvn
