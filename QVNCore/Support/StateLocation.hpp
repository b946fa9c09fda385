#pragma once
// Where a store keeps its file: an ordinary path, or a name in the folder
// the app holds (HeldFolder), reached through the held descriptor. A store
// neither knows nor minds which; the readers and writers of Support take
// either.

#include "QVNCore/Support/HeldFolder.hpp"
#include "platform/FileAt.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace qvn {

// A save that failed because the held folder was removed: the folder said
// so once (HeldFolder::tellRemoved), so its stores need not say it again.
class FolderRemoved : public std::system_error {
public:
    explicit FolderRemoved(const std::filesystem::path& folder);
};

class StateLocation {
public:
    StateLocation() = default;
    // The file at `path`, reached by that path. Implicit: a path is a
    // location.
    StateLocation(std::filesystem::path path);  // NOLINT(google-explicit-constructor)
    // The file `name` in `folder`.
    StateLocation(std::shared_ptr<const HeldFolder> folder, std::filesystem::path name);

    // For the *at() calls.
    platform::FileAt at() const;
    // What messages name, and what a program that knows only paths is told.
    std::filesystem::path path() const;
    std::string string() const { return path().string(); }
    std::filesystem::path filename() const { return name_.filename(); }
    // The file `name` in the same folder.
    StateLocation sibling(const std::filesystem::path& name) const;
    // The folder it is reached through; none for a path.
    const HeldFolder* heldFolder() const { return folder_.get(); }

    bool operator==(const StateLocation& other) const;

private:
    std::shared_ptr<const HeldFolder> folder_;
    // Relative to the folder when there is one.
    std::filesystem::path name_;
};

} // namespace qvn
