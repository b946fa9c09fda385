#pragma once
// Keeping a file out of the way without losing it, for a file the system
// cannot read and would otherwise write over.

#include "QVNCore/Support/StateLocation.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qvn {

// Renames `file` within its folder to "<name>.<label>-<UTC time>", for
// example "config.json.unreadable-20261214T055254Z", adding "-2", "-3", ...
// when that name is taken: a file kept earlier is never replaced. Returns the
// new path; throws std::system_error when the rename fails.
std::filesystem::path setAside(const StateLocation& file, std::string_view label, double secondsSince1970);

// Sets a file the system could not read aside as "<name>.unreadable-<time>"
// and says so on one "[QVN] " line naming what it held and why it was
// unreadable. A file that is already gone is left alone silently.
void setAsideUnreadable(const StateLocation& file, std::string_view what, std::string_view reason);

// The one rule every store reads its file by: the file's bytes; nothing
// when there is nothing at `location`; and nothing when what is there cannot
// be read as a file (a folder, a FIFO, a link that leads nowhere or to no
// file, a file the system refuses or one too large), which is set aside by
// setAsideUnreadable first, so the store starts empty and its next save
// lands in a fresh file. Never blocks on a FIFO. What the bytes mean stays
// the store's own affair.
std::optional<std::string> readStoreFile(const StateLocation& location, std::string_view what);

} // namespace qvn
