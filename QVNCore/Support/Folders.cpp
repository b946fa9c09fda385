/*
 * Creates a folder path from the top down by recursing to the nearest existing ancestor, then
 * making one level per return.
 */
#include "QVNCore/Support/Folders.hpp"

#include <sys/stat.h>

#include <cerrno>

namespace qvn {
namespace {

std::error_code folderCheck(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return {errno, std::generic_category()};
    if (!S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::not_a_directory);
    return {};
}

} // namespace

std::error_code createFolders(const std::filesystem::path& folder, mode_t mode) {
    const std::error_code existing = folderCheck(folder);
    // Only a missing folder goes on; an existing one returns here as no error.
    if (existing != std::errc::no_such_file_or_directory) return existing;
    const std::filesystem::path parent = folder.parent_path();
    // Ends the recursion at "/", its own parent, and at a relative "a", whose parent is empty.
    if (parent != folder && !parent.empty()) {
        if (const std::error_code error = createFolders(parent, mode)) return error;
    }
    // EEXIST means someone else made the entry meanwhile; the check below tells whether it is a
    // folder.
    if (::mkdir(folder.c_str(), mode) != 0 && errno != EEXIST) return {errno, std::generic_category()};
    return folderCheck(folder);
}

} // namespace qvn
