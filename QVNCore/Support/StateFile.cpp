#include "QVNCore/Support/StateFile.hpp"

#include "QVNCore/Support/Folders.hpp"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace qvn {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr auto kFileMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

void createFoldersAbove(const std::filesystem::path& file) {
    const std::filesystem::path folder = file.parent_path();
    if (folder.empty()) return;
    if (const std::error_code error = createFolders(folder, kFolderMode)) {
        throw std::filesystem::filesystem_error("Could not create the folder", folder, error);
    }
}

} // namespace

void saveStateFile(const StateLocation& location, std::string_view bytes, FileSync sync) {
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
