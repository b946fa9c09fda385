#pragma once
// Raw file descriptors: one owner that closes, and the whole-transfer loops
// every reader and writer of this system shares.

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>

namespace qvn::platform {

// Owns one open descriptor (or none, -1) and closes it when it goes.
class FileDescriptor {
public:
    FileDescriptor() noexcept = default;
    explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { close(); }

    int get() const noexcept { return fd_; }
    bool isOpen() const noexcept { return fd_ >= 0; }
    // Gives the descriptor up without closing it.
    int release() noexcept { return std::exchange(fd_, -1); }
    // Closes now; 0, or the errno of a failed close (a late write error).
    int close() noexcept;

private:
    int fd_ = -1;
};

// Reads until end of file, appending to `bytes`; 0, or the errno of the read
// that failed (what came before it stays in `bytes`). Interrupted reads are
// retried.
int readToEnd(int fd, std::string& bytes);

// Everything readable from `fd` until end of file; a read error ends it
// early with what came so far.
std::string readToEnd(int fd);

// The whole file at `path`, appended to `bytes`; 0 or the errno of the open
// or read that failed.
int readWholeFile(const std::filesystem::path& path, std::string& bytes);

// The same, for a regular file that is replaced whole (renamed into place)
// and written only while it is not in place, by a writer that leaves alone
// what a reader holds (rewriteThroughSpare): the read holds a shared lock,
// and a read that returns less than it asked for has reached the end,
// which spares the read that would say so.
int readReplacedFile(const std::filesystem::path& path, std::string& bytes);

// Writes every byte; 0, or the errno of the write that failed. Interrupted
// writes are retried.
int writeAll(int fd, std::string_view bytes);

} // namespace qvn::platform
