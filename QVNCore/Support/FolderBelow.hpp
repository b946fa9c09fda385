#pragma once
// Reaching a folder inside another without ever passing through a link:
// each level is opened from the one above it with links refused, so a name
// on the way that is, or becomes, a link leads nowhere. What a program of
// the user plants (~/Library -> ~/Documents) then cannot carry a write or a
// removal of ours into another folder.

#include "platform/Descriptors.hpp"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <stdexcept>

namespace qvn {

// A folder on the way down was a link or no folder at all when it was
// opened, so the path no longer leads where it did.
class PathChanged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Opens `folder`/`relative` as a folder. `folder` is taken as it stands (it
// may itself be a link); `relative` is a plain relative path without "." or
// "..", empty for `folder` itself. With `createMode`, a missing level is
// made first, with that mode less the umask; existing folders keep theirs.
// Throws PathChanged, naming the level, when a level is a link or no
// folder; std::system_error for anything else (a missing level without
// `createMode` included).
platform::FileDescriptor openFolderBelow(const std::filesystem::path& folder, const std::filesystem::path& relative,
                                         std::optional<mode_t> createMode = std::nullopt);

// Opens the entry `name` of the open folder `parent` as a folder, unless it
// is a link; a descriptor that is not open, with errno set, when it cannot.
platform::FileDescriptor openChildFolder(int parent, const char* name);

// Whether a failed open's errno says the entry is a link or no folder.
bool isLinkOrNoFolder(int error);

} // namespace qvn
