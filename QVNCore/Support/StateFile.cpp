#include "QVNCore/Support/StateFile.hpp"

#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/Folders.hpp"

#include <system_error>

namespace qvn {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr auto kFileMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

} // namespace

void saveStateFile(const std::filesystem::path& location, std::string_view bytes, FileSync sync) {
    const std::filesystem::path folder = location.parent_path();
    if (!folder.empty()) {
        if (const std::error_code error = createFolders(folder, kFolderMode)) {
            throw std::filesystem::filesystem_error("Could not create the folder", folder, error);
        }
    }
    writeFileAtomically(location, bytes, kFileMode, sync);
}

} // namespace qvn
