#pragma once
// Reading a whole file of the system's own (its state, its logs, the
// platform's small files) by the state-file rules of platform/StateFiles.hpp.

#include <filesystem>
#include <string>

namespace qvn {

// The file's bytes. Throws std::system_error naming the path and the
// system's reason when it cannot be opened or read, is not a regular file
// (a folder, a FIFO, a device) or is larger than any file the system writes.
std::string readWholeFile(const std::filesystem::path& path);

} // namespace qvn
