/*
 * Addresses a state file by a name and an optional shared folder, which at() and path() test
 * before using the name: joined to the folder when there is one, as the whole path when there is
 * none.
 */
#include "QVNCore/Support/StateLocation.hpp"

#include <cerrno>
#include <utility>

namespace qvn {

FolderRemoved::FolderRemoved(const std::filesystem::path& folder)
    : std::system_error(ENOENT, std::generic_category(), "The configuration folder " + folder.string() +
                                                             " was removed; nothing more is saved") {}

StateLocation::StateLocation(std::filesystem::path path) : name_(std::move(path)) {}

StateLocation::StateLocation(std::shared_ptr<const HeldFolder> folder, std::filesystem::path name)
    : folder_(std::move(folder)), name_(std::move(name)) {}

platform::FileAt StateLocation::at() const {
    if (!folder_) return platform::FileAt::path(name_);
    return {folder_->descriptor(), name_, path()};
}

std::filesystem::path StateLocation::path() const { return folder_ ? folder_->path() / name_ : name_; }

StateLocation StateLocation::sibling(const std::filesystem::path& name) const {
    std::filesystem::path other = name_;
    other.replace_filename(name);
    return {folder_, std::move(other)};
}

// Folders compare by pointer, so the same name reached through two separate HeldFolder objects
// makes two different locations.
bool StateLocation::operator==(const StateLocation& other) const {
    return folder_ == other.folder_ && name_ == other.name_;
}

} // namespace qvn
