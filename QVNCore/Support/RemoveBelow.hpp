#pragma once
// Removing something inside a folder without ever passing through a link,
// however the names on the way change while it runs: every folder is opened
// from the one above it with links refused, and every entry is removed
// relative to the folder it was found in.

#include <filesystem>
#include <stdexcept>

namespace qvn {

// A folder on the way down was a link or no folder at all when it was
// opened, so the path no longer leads where it did.
class PathChanged : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Removes `folder`/`relative`: a file or a link as itself, a folder with
// everything in it (links inside are removed, never followed). `folder` is
// taken as it stands; `relative` is a plain relative path without "." or
// "..". Throws PathChanged when a folder above the removed entry is not a
// folder, std::system_error for anything else (the removed entry missing,
// a removal the system refuses); what was removed before a failure stays
// removed.
void removeBelow(const std::filesystem::path& folder, const std::filesystem::path& relative);

} // namespace qvn
