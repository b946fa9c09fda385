#include "QuorvaneApp/State/InstanceLock.hpp"

#include "QVNCore/Support/Folders.hpp"
#include "platform/Posix.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>

namespace qvn {
namespace {

constexpr const char* kLockName = "app.lock";

std::optional<pid_t> pidIn(int fd) {
    std::string text;
    if (::lseek(fd, 0, SEEK_SET) != 0 || platform::readToEnd(fd, text) != 0) return std::nullopt;
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), pid);
    if (error != std::errc() || pid <= 0 || std::string_view(end, text.data() + text.size()) != "\n") {
        return std::nullopt;
    }
    return pid;
}

void writePid(int fd) {
    const std::string line = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) == 0 && ::lseek(fd, 0, SEEK_SET) == 0) platform::writeAll(fd, line);
}

} // namespace

InstanceLock InstanceLock::take(const std::filesystem::path& configFolder) {
    const std::filesystem::path path = configFolder / kLockName;
    createFolders(configFolder, 0700);
    platform::FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    const int openError = errno;
    if (!file.isOpen()) {
        InstanceLock none(Claim::unavailable, {});
        none.failure_ = path.string() + ": " + platform::errorText(openError);
        return none;
    }
    if (platform::retryAfterSignal([&] { return ::flock(file.get(), LOCK_EX | LOCK_NB); }) == 0) {
        writePid(file.get());
        return {Claim::held, std::move(file)};
    }
    const int lockError = errno;
    if (lockError == EWOULDBLOCK) {
        InstanceLock elsewhere(Claim::heldElsewhere, {});
        elsewhere.holder_ = pidIn(file.get());
        return elsewhere;
    }
    InstanceLock none(Claim::unavailable, {});
    none.failure_ = path.string() + ": " + platform::errorText(lockError);
    return none;
}

} // namespace qvn
