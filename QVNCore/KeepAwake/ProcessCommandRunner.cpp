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
    pid_t child = -1;
    platform::Pipe output{};
    try {
        output = platform::makePipe();
        platform::SpawnRequest request{executable, arguments, {}};
        request.stdoutFd = output.writeFd;
        request.stderrFd = output.writeFd;
        child = platform::spawnProcess(request);
    } catch (const platform::SpawnError& error) {
        if (output.readFd >= 0) ::close(output.readFd);
        if (output.writeFd >= 0) ::close(output.writeFd);
        return {-1, error.what()};
    }
    // Our copy of the writing end must go, or the read below never ends.
    ::close(output.writeFd);
    const std::string bytes = platform::readToEnd(output.readFd);
    ::close(output.readFd);
    const std::int32_t status = waitForStatus(child);
    return {status, trimWhitespaceAndNewlines(decodeUtf8Lossy(bytes))};
}

} // namespace qvn
