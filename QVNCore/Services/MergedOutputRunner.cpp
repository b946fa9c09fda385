#include "QVNCore/Services/MergedOutputRunner.hpp"

#include "QVNCore/Support/Text.hpp"
#include "platform/Spawn.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace qvn {
namespace {

std::string readToEnd(int fd) {
    std::string bytes;
    std::array<char, 65536> buffer{};
    while (true) {
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            bytes.append(buffer.data(), static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            return bytes;
        }
    }
}

std::int32_t waitForStatus(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return WTERMSIG(status);
    return status;
}

} // namespace

MergedOutput MergedOutputRunner::run(const std::string& executable, const std::vector<std::string>& arguments) const {
    const platform::Pipe pipe = platform::makePipe();
    platform::SpawnRequest request;
    request.executable = executable;
    request.arguments = arguments;
    request.stdoutFd = pipe.writeFd;
    request.stderrFd = pipe.writeFd;
    pid_t pid = -1;
    try {
        pid = platform::spawnProcess(request);
    } catch (...) {
        ::close(pipe.readFd);
        ::close(pipe.writeFd);
        throw;
    }
    // Our copy of the write end must go, or the read never sees the end.
    ::close(pipe.writeFd);
    std::string bytes = readToEnd(pipe.readFd);
    ::close(pipe.readFd);
    return {waitForStatus(pid), decodeUtf8Lossy(bytes)};
}

} // namespace qvn
