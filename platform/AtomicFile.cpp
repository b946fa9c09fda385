#include "platform/AtomicFile.hpp"

#include "platform/Descriptors.hpp"

#include <cerrno>
#include <chrono>
#include <charconv>
#include <csignal>
#include <dirent.h>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace qvn::platform {
namespace {

[[noreturn]] void throwErrno(int error, const std::string& action, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), action + " " + path.string());
}

// Unique enough with O_EXCL behind it: the time in nanoseconds and the
// attempt, so that no random source is set up for every write.
std::string uniqueSuffix(int attempt) {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::to_string(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()) + "." +
           std::to_string(attempt);
}

std::string temporaryPrefix(const std::filesystem::path& target) {
    return "." + target.filename().string() + ".tmp-";
}

// The folder that holds `name`, as the *at() calls take it.
std::filesystem::path folderOf(const std::filesystem::path& name) {
    return name.has_parent_path() ? name.parent_path() : std::filesystem::path(".");
}

// Created with 0666 so that the umask gives the same bits a plain new file
// would get; mkstemp's 0600 would silently tighten every file we replace.
FileDescriptor createTemporary(const FileAt& target, FileAt& temporary) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target.sibling(temporaryPrefix(target.name) + std::to_string(::getpid()) + "-" +
                                   uniqueSuffix(attempt));
        FileDescriptor file(
            ::openat(target.folder, temporary.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (file.isOpen()) return file;
        if (errno != EEXIST) throwErrno(errno, "Could not create a temporary file for", target.shownName());
    }
    throwErrno(EEXIST, "Could not create a temporary file for", target.shownName());
}

bool processRuns(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

// The pid in "<prefix><pid>-<suffix>", when the name has that form.
std::optional<pid_t> writerOf(std::string_view name, std::string_view prefix) {
    if (!name.starts_with(prefix)) return std::nullopt;
    name.remove_prefix(prefix.size());
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || pid <= 0 || end == name.data() + name.size() || *end != '-') return std::nullopt;
    return pid;
}

// A save killed between writing and renaming leaves its temporary file
// behind; the next save of the same file removes those whose writer has
// gone. Best effort: a folder that cannot be listed is left as it is.
void removeAbandonedTemporaries(const FileAt& target) {
    const std::string prefix = temporaryPrefix(target.name);
    FileDescriptor folder(::openat(target.folder, folderOf(target.name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder.isOpen()) return;
    // The listing gets a descriptor of its own; `folder` stays for the removals.
    FileDescriptor copy(::fcntl(folder.get(), F_DUPFD_CLOEXEC, 0));
    DIR* listing = copy.isOpen() ? ::fdopendir(copy.get()) : nullptr;
    if (listing == nullptr) return;
    copy.release();
    while (const dirent* entry = ::readdir(listing)) {
        const auto writer = writerOf(entry->d_name, prefix);
        if (writer && !processRuns(*writer)) ::unlinkat(folder.get(), entry->d_name, 0);
    }
    ::closedir(listing);
}

// A new file of a name no other writer picks, beside `target`.
FileDescriptor newFile(const FileAt& target, FileAt& temporary) {
    removeAbandonedTemporaries(target);
    return createTemporary(target, temporary);
}

int fillAndClose(FileDescriptor file, std::string_view bytes, std::optional<std::filesystem::perms> mode,
                 FileSync sync) {
    int error = writeAll(file.get(), bytes);
    if (error == 0 && mode && ::fchmod(file.get(), static_cast<mode_t>(*mode)) != 0) error = errno;
    if (error == 0 && sync != FileSync::none && ::fsync(file.get()) != 0) error = errno;
    const int closing = file.close();
    return error != 0 ? error : closing;
}

// Makes the rename itself durable. Some file systems refuse to sync a folder;
// the file is whole either way, so that refusal is not a failure.
void syncFolder(int folder, const std::filesystem::path& name) {
    const FileDescriptor opened(::openat(folder, folderOf(name).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (opened.isOpen()) ::fsync(opened.get());
}

// Puts the new file where the old one was; 0 or the errno of the failure.
// A rename over a file makes ext4 start writing the new one out at once,
// its guard for programs that replace files without syncing. A write that
// need not outlast a power loss swaps the two instead and drops the old
// one: readers still see one whole file or the other.
int replace(const FileAt& temporary, const FileAt& file, FileSync sync) {
    const int folder = file.folder;
    const char* from = temporary.name.c_str();
    const char* to = file.name.c_str();
    if (sync == FileSync::none && ::renameat2(folder, from, folder, to, RENAME_EXCHANGE) == 0) {
        if (::unlinkat(folder, from, 0) == 0) return 0;
        // What stood there was no file (a folder, say): it goes back, and
        // the plain rename below fails as it would have.
        ::renameat2(folder, from, folder, to, RENAME_EXCHANGE);
    }
    return ::renameat(folder, from, folder, to) == 0 ? 0 : errno;
}

// The spare as the last write left it, or a new one with `mode`, locked
// for the rewrite. A reader that opened it while it was still the file
// may hold it yet, stopped or slow: it keeps that content, and the write
// takes a new spare rather than wait for it.
FileDescriptor openSpare(const std::filesystem::path& spare, std::filesystem::perms mode) {
    FileDescriptor file(::open(spare.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC));
    if (file.isOpen() && ::flock(file.get(), LOCK_EX | LOCK_NB) == 0) return file;
    if (file.isOpen() && errno == EWOULDBLOCK && ::unlink(spare.c_str()) == 0) errno = ENOENT;
    if (errno != ENOENT) return FileDescriptor();
    file = FileDescriptor(::open(spare.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.isOpen() && ::fchmod(file.get(), static_cast<mode_t>(mode)) != 0) return FileDescriptor();
    return file;
}

// Writes `bytes` over the content of a file just opened, from its start,
// and cuts what the previous content had beyond them; 0 or the errno of
// the failure.
int overwrite(int fd, std::string_view bytes, FileSync sync) {
    if (const int error = writeAll(fd, bytes); error != 0) return error;
    const auto size = static_cast<off_t>(bytes.size());
    struct stat status {};
    if (::fstat(fd, &status) != 0) return errno;
    if (status.st_size > size && ::ftruncate(fd, size) != 0) return errno;
    if (sync != FileSync::none && ::fsync(fd) != 0) return errno;
    return 0;
}

// Puts the spare in the file's place and the file in the spare's. A folder
// that stood there goes back; anything else that is no file (a link) is
// dropped.
int swap(const std::filesystem::path& spare, const std::filesystem::path& path) {
    if (::renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) != 0) {
        // No file there yet, or a file system that cannot swap: a plain
        // rename, and the next write makes a new spare.
        return ::rename(spare.c_str(), path.c_str()) == 0 ? 0 : errno;
    }
    struct stat previous {};
    if (::lstat(spare.c_str(), &previous) != 0 || S_ISREG(previous.st_mode)) return 0;
    if (!S_ISDIR(previous.st_mode)) return ::unlink(spare.c_str()) == 0 ? 0 : errno;
    ::renameat2(AT_FDCWD, spare.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE);
    return EISDIR;
}

} // namespace

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                         std::optional<std::filesystem::perms> mode, FileSync sync) {
    writeFileAtomically(FileAt::path(path), bytes, mode, sync);
}

void writeFileAtomically(const FileAt& file, std::string_view bytes, std::optional<std::filesystem::perms> mode,
                         FileSync sync) {
    FileAt temporary;
    int error = fillAndClose(newFile(file, temporary), bytes, mode, sync);
    if (error == 0) error = replace(temporary, file, sync);
    if (error != 0) {
        ::unlinkat(file.folder, temporary.name.c_str(), 0);
        throwErrno(error, "Could not write", file.shownName());
    }
    if (sync == FileSync::disk) syncFolder(file.folder, file.name);
}

void rewriteThroughSpare(const std::filesystem::path& path, std::string_view bytes, std::filesystem::perms mode,
                         FileSync sync, const std::filesystem::path& spare) {
    FileDescriptor file = openSpare(spare, mode);
    if (!file.isOpen()) throwErrno(errno, "Could not open the spare of", path);
    int error = overwrite(file.get(), bytes, sync);
    // Closed before the swap: its close would otherwise show in `path`'s
    // folder.
    const int closing = file.close();
    if (error == 0) error = closing;
    if (error == 0) error = swap(spare, path);
    if (error != 0) throwErrno(error, "Could not write", path);
    if (sync == FileSync::disk) syncFolder(AT_FDCWD, path);
}

} // namespace qvn::platform
