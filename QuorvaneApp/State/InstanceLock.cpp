#include "QuorvaneApp/State/InstanceLock.hpp"

#include "QVNCore/Support/Folders.hpp"
#include "platform/Posix.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string_view>
#include <utility>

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

// 0, or the error that kept the lock.
int lockExclusively(int fd) {
    return platform::retryAfterSignal([&] { return ::flock(fd, LOCK_EX | LOCK_NB); }) == 0 ? 0 : errno;
}

// app.lock open for reading and writing, or closed with `failure` saying
// why. A link is not followed: through it, a lock would guard whatever file
// it names. A file of another account is left alone, even where this
// process could open it (as root): the app of that account may rely on it.
platform::FileDescriptor openLockFile(const std::filesystem::path& path, std::string& failure) {
    platform::FileDescriptor file(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
    if (!file.isOpen()) {
        const int error = errno;
        if (error == ELOOP) {
            failure = path.string() + ": a link, which is not followed";
        } else if (error == EISDIR) {
            failure = path.string() + ": not a plain file";
        } else {
            failure = path.string() + ": " + platform::errorText(error);
        }
        return {};
    }
    struct stat status{};
    if (::fstat(file.get(), &status) != 0) {
        failure = path.string() + ": " + platform::errorText(errno);
        return {};
    }
    if (!S_ISREG(status.st_mode)) {
        failure = path.string() + ": not a plain file";
        return {};
    }
    if (status.st_uid != ::geteuid()) {
        failure = path.string() + ": belongs to another account (uid " + std::to_string(status.st_uid) + ")";
        return {};
    }
    return file;
}

} // namespace

InstanceLock InstanceLock::take(const std::filesystem::path& configFolder) {
    const std::filesystem::path path = configFolder / kLockName;
    createFolders(configFolder, 0700);
    std::string failure;
    platform::FileDescriptor file = openLockFile(path, failure);
    if (file.isOpen()) {
        const int error = lockExclusively(file.get());
        if (error == EWOULDBLOCK) {
            InstanceLock elsewhere(Claim::heldElsewhere);
            elsewhere.holder_ = pidIn(file.get());
            return elsewhere;
        }
        if (error != 0) {
            failure = path.string() + ": " + platform::errorText(error);
            file = {};
        }
    }
    platform::FileDescriptor folder(::open(configFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const int folderError = folder.isOpen() ? lockExclusively(folder.get()) : errno;
    if (folderError == EWOULDBLOCK) {
        InstanceLock elsewhere(Claim::heldElsewhere);
        elsewhere.failure_ = std::move(failure);
        return elsewhere;
    }
    if (folderError != 0 && !file.isOpen()) {
        InstanceLock none(Claim::unavailable);
        none.failure_ = failure + "; " + configFolder.string() + ": " + platform::errorText(folderError);
        return none;
    }
    InstanceLock held(Claim::held);
    if (file.isOpen()) writePid(file.get());
    held.file_ = std::move(file);
    if (folderError == 0) held.folder_ = std::move(folder);
    held.failure_ = std::move(failure);
    return held;
}

} // namespace qvn
