#include "QVNCore/Support/RemoveBelow.hpp"

#include "platform/Descriptors.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace qvn {
namespace {

[[noreturn]] void throwRemovalError(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

bool isFolderEntry(int folder, const dirent& entry) {
    if (entry.d_type != DT_UNKNOWN) return entry.d_type == DT_DIR;
    struct stat status {};
    return ::fstatat(folder, entry.d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

void removeTree(int parent, const char* name);

// Empties the open folder; every name is removed relative to it.
void removeContents(int folder, const char* name) {
    const int listed = ::dup(folder);
    if (listed < 0) throwRemovalError(errno, name);
    DIR* stream = ::fdopendir(listed);
    if (stream == nullptr) {
        const int error = errno;
        ::close(listed);
        throwRemovalError(error, name);
    }
    try {
        while (const dirent* entry = ::readdir(stream)) {
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
            if (isFolderEntry(folder, *entry)) {
                removeTree(folder, entry->d_name);
            } else if (::unlinkat(folder, entry->d_name, 0) != 0 && errno != ENOENT) {
                throwRemovalError(errno, entry->d_name);
            }
        }
    } catch (...) {
        ::closedir(stream);
        throw;
    }
    ::closedir(stream);
}

// A folder swapped for a link or a file between listing and opening is
// removed as that entry; it is never entered.
void removeTree(int parent, const char* name) {
    const platform::FileDescriptor folder = openChildFolder(parent, name);
    if (!folder.isOpen()) {
        if (errno == ENOENT) return;
        if (!isLinkOrNoFolder(errno)) throwRemovalError(errno, name);
        if (::unlinkat(parent, name, 0) != 0 && errno != ENOENT) throwRemovalError(errno, name);
        return;
    }
    removeContents(folder.get(), name);
    if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT) throwRemovalError(errno, name);
}

} // namespace

void removeBelow(const std::filesystem::path& folder, const std::filesystem::path& relative) {
    const platform::FileDescriptor current = openFolderBelow(folder, relative.parent_path());
    const std::string name = relative.filename().string();
    struct stat status {};
    if (::fstatat(current.get(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        throwRemovalError(errno, (folder / relative).string());
    }
    if (S_ISDIR(status.st_mode)) {
        removeTree(current.get(), name.c_str());
    } else if (::unlinkat(current.get(), name.c_str(), 0) != 0) {
        throwRemovalError(errno, (folder / relative).string());
    }
}

} // namespace qvn
