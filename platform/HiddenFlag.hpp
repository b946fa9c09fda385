#pragma once
// The hidden flag of a file or folder, which file browsers honour. This
// machine keeps it as a user extended attribute; on a file system without
// such attributes an item has no flag and setting one fails.

#include <filesystem>

namespace qvn::platform {

// Whether the flag now stands as asked.
bool setHiddenFlag(const std::filesystem::path& path, bool hidden);

bool hasHiddenFlag(const std::filesystem::path& path);

} // namespace qvn::platform
