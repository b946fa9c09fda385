#pragma once
// Creating the folders a private file lives in.

#include <sys/types.h>

#include <filesystem>
#include <system_error>

namespace qvn {

// Creates `folder` and every missing folder above it one by one, each with
// `mode` (less the umask); existing folders keep theirs. Returns the first
// failure (ENOTDIR when something else stands in the way), else no error.
std::error_code createFolders(const std::filesystem::path& folder, mode_t mode);

} // namespace qvn
