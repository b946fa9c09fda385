/*
 * Opens state files and logs relative to a folder descriptor and reports failures as errno values.
 * What was opened is judged by fstat on its own descriptor, so the file checked is the file used
 * even if the name is swapped meanwhile. The path overloads turn the path into a FileAt and
 * forward to the folder ones.
 */
#include "platform/StateFiles.hpp"

#include "platform/Posix.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace qvn::platform {
namespace {

// EISDIR, EINVAL or 0 for what `fd` refers to.
int regularFileRule(int fd, struct stat& status) {
    if (::fstat(fd, &status) != 0) return errno;
    if (S_ISDIR(status.st_mode)) return EISDIR;
    return S_ISREG(status.st_mode) ? 0 : EINVAL;
}

// One byte past the limit is read, so a file that grew after fstat is
// caught as well. The buffer starts at the size fstat gave and grows as
// the file does, so a small file costs no more than its size.
int readBounded(int fd, std::string& bytes, std::size_t expected, std::size_t limit) {
    constexpr std::size_t kLeastRoom = 4096;
    std::string read;
    read.resize(std::min(std::max(expected + 1, kLeastRoom), limit + 1));
    std::size_t filled = 0;
    for (;;) {
        // Room is made before reading, because a read of zero bytes returns 0 and would pass for
        // end of file. With 5000 bytes expected the buffer is 5001, so an unchanged file ends
        // without growing it.
        if (filled == read.size()) {
            if (read.size() > limit) return EFBIG;
            read.resize(std::min(read.size() * 2, limit + 1));
        }
        const ssize_t count =
            retryAfterSignal([&] { return ::read(fd, read.data() + filled, read.size() - filled); });
        if (count < 0) return errno;
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    read.resize(filled);
    // Appended, so text already in `bytes` stays in front; the error returns all come earlier and
    // leave it alone.
    bytes += read;
    return 0;
}

} // namespace

int readStateFile(const std::filesystem::path& path, std::string& bytes, std::size_t limit) {
    return readStateFile(FileAt::path(path), bytes, limit);
}

int readStateFile(const FileAt& at, std::string& bytes, std::size_t limit) {
    const FileDescriptor file(retryAfterSignal(
        [&] { return ::openat(at.folder, at.name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
    if (!file.isOpen()) return errno;
    struct stat status {};
    if (const int refused = regularFileRule(file.get(), status); refused != 0) return refused;
    if (static_cast<std::size_t>(status.st_size) > limit) return EFBIG;
    return readBounded(file.get(), bytes, static_cast<std::size_t>(status.st_size), limit);
}

FileDescriptor openForAppend(const std::filesystem::path& path, const AppendRules& rules, int& error) {
    return openForAppend(FileAt::path(path), rules, error);
}

FileDescriptor openForAppend(const FileAt& at, const AppendRules& rules, int& error) {
    constexpr int kFlags = O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    FileDescriptor file(
        retryAfterSignal([&] { return ::openat(at.folder, at.name.c_str(), kFlags, rules.mode.value_or(0644)); }));
    error = file.isOpen() ? 0 : errno;
    struct stat status {};
    // Each check runs only while `error` is 0, so the first failure is the one reported. This call
    // also fills `status` for the two checks below.
    if (error == 0) error = regularFileRule(file.get(), status);
    if (error == 0 && rules.ownAccountOnly && status.st_uid != ::geteuid()) error = EACCES;
    // openat narrows the mode by the umask and ignores it for an existing file, so the exact bits
    // are set here: 0666 under umask 022 is created as 0644, then changed.
    if (error == 0 && rules.mode && (status.st_mode & 07777) != *rules.mode && ::fchmod(file.get(), *rules.mode) != 0) {
        error = errno;
    }
    if (error != 0) file.close();
    return file;
}

} // namespace qvn::platform
