#include "QVNCore/Support/StateFile.hpp"

#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/Folders.hpp"
#include "platform/StateFiles.hpp"

#include <cerrno>
#include <cstddef>
#include <string>
#include <system_error>

namespace qvn {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr auto kFileMode = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
constexpr std::size_t kMebibyte = 1024 * 1024;

} // namespace

void saveStateFile(const std::filesystem::path& location, std::string_view bytes, FileSync sync) {
    if (bytes.size() > platform::kStateFileLimit) {
        throw std::system_error(EFBIG, std::generic_category(),
                                "Could not write " + location.string() + ", as it would exceed the " +
                                    std::to_string(platform::kStateFileLimit / kMebibyte) + " MiB a start reads back");
    }
    const std::filesystem::path folder = location.parent_path();
    if (!folder.empty()) {
        if (const std::error_code error = createFolders(folder, kFolderMode)) {
            throw std::filesystem::filesystem_error("Could not create the folder", folder, error);
        }
    }
    writeFileAtomically(location, bytes, kFileMode, sync);
}

} // namespace qvn
