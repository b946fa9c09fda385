#include "platform/Descriptors.hpp"

#include "platform/Posix.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

namespace qvn::platform {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

int FileDescriptor::close() noexcept {
    if (fd_ < 0) return 0;
    // Linux releases the descriptor even when close fails, so it is never
    // closed a second time.
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
}

namespace {

// Reads until a read returns nothing, or with `shortReadEnds` less than it
// asked for.
int readUntilEnd(int fd, std::string& bytes, bool shortReadEnds) {
    std::array<char, 65536> chunk;
    for (;;) {
        const ssize_t count = retryAfterSignal([&] { return ::read(fd, chunk.data(), chunk.size()); });
        if (count == 0) return 0;
        if (count < 0) return errno;
        bytes.append(chunk.data(), static_cast<std::size_t>(count));
        if (shortReadEnds && static_cast<std::size_t>(count) < chunk.size()) return 0;
    }
}

} // namespace

int readToEnd(int fd, std::string& bytes) { return readUntilEnd(fd, bytes, false); }

std::string readToEnd(int fd) {
    std::string bytes;
    readToEnd(fd, bytes);
    return bytes;
}

int readWholeFile(const std::filesystem::path& path, std::string& bytes) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file.isOpen()) return errno;
    return readUntilEnd(file.get(), bytes, false);
}

// A writer rewrites only a spare that no reader holds; one that opened the
// file just before it became the spare and was then taken up finds it
// locked, and opens the file that replaced it.
int readReplacedFile(const std::filesystem::path& path, std::string& bytes) {
    for (;;) {
        const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file.isOpen()) return errno;
        if (retryAfterSignal([&] { return ::flock(file.get(), LOCK_SH | LOCK_NB); }) == 0) {
            return readUntilEnd(file.get(), bytes, true);
        }
        if (errno != EWOULDBLOCK) return errno;
    }
}

int writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = retryAfterSignal([&] { return ::write(fd, bytes.data(), bytes.size()); });
        if (written < 0) return errno;
        // No progress on a non-empty write would otherwise loop for ever.
        if (written == 0) return EIO;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

} // namespace qvn::platform
