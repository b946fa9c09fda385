#include "QVNCore/KeepAwake/ProcessCommandRunner.hpp"

#include "QVNCore/Support/Text.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Spawn.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace qvn {
namespace {

std::int32_t waitForStatus(pid_t child) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status);
}

} // namespace

CommandResult ProcessCommandRunner::run(const std::string& executable, const std::vector<std::string>& arguments) {
    platform::FileDescriptor readEnd;
    platform::FileDescriptor writeEnd;
    pid_t child = -1;
    try {
        const platform::Pipe output = platform::makePipe();
        readEnd = platform::FileDescriptor(output.readFd);
        writeEnd = platform::FileDescriptor(output.writeFd);
        platform::SpawnRequest request{executable, arguments, {}};
        request.stdoutFd = writeEnd.get();
        request.stderrFd = writeEnd.get();
        child = platform::spawnProcess(request);
    } catch (const platform::SpawnError& error) {
        return {-1, error.what()};
    }
    // Our copy of the writing end must go, or the read below never ends.
    writeEnd.close();
    const std::string bytes = platform::readToEnd(readEnd.get());
    const std::int32_t status = waitForStatus(child);
    return {status, trimWhitespaceAndNewlines(decodeUtf8Lossy(bytes))};
}

} // namespace qvn
