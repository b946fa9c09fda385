#pragma once
// Moving a file or folder to another place, also onto another file system.

#include <filesystem>

namespace qvn {

// Moves `from` to `to`, which must not exist yet (an item there is never
// replaced). Within one file system this is a rename. Across file systems the
// item is copied beside `to` under a hidden name, renamed into place once
// whole, and only then taken away from `from`; so at every moment the item is
// whole in one of the two places. Throws std::filesystem::filesystem_error;
// the item then stays at `from`.
void moveItem(const std::filesystem::path& from, const std::filesystem::path& to);

} // namespace qvn
