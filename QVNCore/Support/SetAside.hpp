#pragma once
// Keeping a file out of the way without losing it, for a file the system
// cannot read and would otherwise write over.

#include <filesystem>
#include <string_view>

namespace qvn {

// Renames `file` within its folder to "<name>.<label>-<UTC time>", for
// example "config.json.unreadable-20261214T055254Z", adding "-2", "-3", ...
// when that name is taken: a file kept earlier is never replaced. Returns the
// new path; throws std::system_error when the rename fails.
std::filesystem::path setAside(const std::filesystem::path& file, std::string_view label, double secondsSince1970);

// Sets a file the system could not read aside as "<name>.unreadable-<time>"
// and says so on one "[QVN] " line naming what it held and why it was
// unreadable. A file that is already gone is left alone silently.
void setAsideUnreadable(const std::filesystem::path& file, std::string_view what, std::string_view reason);

} // namespace qvn
