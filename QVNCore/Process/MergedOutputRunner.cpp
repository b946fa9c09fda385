#include "QVNCore/Process/MergedOutputRunner.hpp"

#include "QVNCore/Support/Text.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"
#include "platform/Spawn.hpp"

namespace qvn {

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
    const std::string bytes = platform::readToEnd(readEnd.get());
    const auto ended = platform::waitForExit(pid);
    // A child ended by a signal reports the signal's number.
    const std::int32_t status = !ended ? -1 : ended->exited ? ended->code : ended->signal;
    return {status, decodeUtf8Lossy(bytes)};
}

} // namespace qvn
