#include "QVNCore/Support/FolderBelow.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>
#include <utility>

namespace qvn {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

[[noreturn]] void throwOpenError(int error, const std::filesystem::path& level) {
    if (isLinkOrNoFolder(error)) throw PathChanged(level.string() + " is a link or no folder");
    throw std::system_error(error, std::generic_category(), level.string());
}

// A level made meanwhile by someone else is opened like any other.
platform::FileDescriptor openLevel(int parent, const std::filesystem::path& step, std::optional<mode_t> createMode) {
    platform::FileDescriptor level = openChildFolder(parent, step.c_str());
    if (level.isOpen() || errno != ENOENT || !createMode) return level;
    if (::mkdirat(parent, step.c_str(), *createMode) != 0 && errno != EEXIST) return level;
    return openChildFolder(parent, step.c_str());
}

} // namespace

platform::FileDescriptor openChildFolder(int parent, const char* name) {
    return platform::FileDescriptor(::openat(parent, name, kFolderFlags | O_NOFOLLOW));
}

// ELOOP is what a link gives under O_NOFOLLOW; ENOTDIR what a file (or, on
// some systems, a link) gives under O_DIRECTORY.
bool isLinkOrNoFolder(int error) { return error == ELOOP || error == ENOTDIR; }

platform::FileDescriptor openFolderBelow(const std::filesystem::path& folder, const std::filesystem::path& relative,
                                         std::optional<mode_t> createMode) {
    platform::FileDescriptor current(::open(folder.c_str(), kFolderFlags));
    if (!current.isOpen()) throwOpenError(errno, folder);
    std::filesystem::path reached = folder;
    for (const std::filesystem::path& step : relative) {
        reached /= step;
        platform::FileDescriptor next = openLevel(current.get(), step, createMode);
        if (!next.isOpen()) throwOpenError(errno, reached);
        current = std::move(next);
    }
    return current;
}

} // namespace qvn
