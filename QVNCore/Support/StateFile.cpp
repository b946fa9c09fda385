/*
 * Writes and deletes a state file through the address a StateLocation hands out, so one body of
 * code serves both a plain path and a name in a held folder. A save checks the size first, makes
 * the parent folders for a plain path, then passes the bytes to the atomic writer. When that write
 * fails, the held folder is asked whether it was removed, and the answer decides which exception
 * the caller sees.
 */
#include "QVNCore/Support/StateFile.hpp"

#include "QVNCore/Support/Folders.hpp"
#include "platform/StateFiles.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>

namespace qvn {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr auto kFileMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr std::size_t kMebibyte = 1024 * 1024;

void createFoldersAbove(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    // A bare file name has an empty parent: it lies in the current folder, so there is nothing to
    // create.
    if (folder.empty()) return;
    if (const std::error_code error = createFolders(folder, kFolderMode)) {
        throw std::filesystem::filesystem_error("Could not create the folder", folder, error);
    }
}

} // namespace

void saveStateFile(const StateLocation& location, std::string_view bytes, FileSync sync) {
    if (bytes.size() > platform::kStateFileLimit) {
        throw std::system_error(EFBIG, std::generic_category(),
                                "Could not write " + location.path().string() + ", as it would exceed the " +
                                    std::to_string(platform::kStateFileLimit / kMebibyte) + " MiB a start reads back");
    }
    const HeldFolder* held = location.heldFolder();
    if (held == nullptr) createFoldersAbove(location.path());
    try {
        writeFileAtomically(location.at(), bytes, kFileMode, sync);
    } catch (const std::system_error&) {
        if (held == nullptr || !held->removed()) throw;
        held->tellRemoved();
        throw FolderRemoved(held->path());
    }
}

bool removeStateFile(const StateLocation& location) {
    const platform::FileAt file = location.at();
    return ::unlinkat(file.folder, file.name.c_str(), 0) == 0 || errno == ENOENT;
}

} // namespace qvn
