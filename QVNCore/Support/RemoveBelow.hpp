#pragma once
// Removing something inside a folder without ever passing through a link,
// however the names on the way change while it runs: every folder is opened
// from the one above it with links refused, and every entry is removed
// relative to the folder it was found in.

#include "QVNCore/Support/FolderBelow.hpp"

#include <filesystem>

namespace qvn {

// Removes `folder`/`relative`: a file or a link as itself, a folder with
// everything in it (links inside are removed, never followed). `folder` is
// taken as it stands (it may itself be a link); `relative` is a plain
// relative path without "." or "..". Throws PathChanged when a folder above
// the removed entry is a link or no folder, std::system_error for anything else (the removed entry missing,
// a removal the system refuses); what was removed before a failure stays
// removed.
void removeBelow(const std::filesystem::path& folder, const std::filesystem::path& relative);

} // namespace qvn
