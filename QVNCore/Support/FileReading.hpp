#pragma once
// Reading a whole file as the system's file formats need it.

#include <filesystem>
#include <string>

namespace qvn {

// The file's bytes. Throws std::system_error naming the path and the
// system's reason when it cannot be opened or read (a folder included).
std::string readWholeFile(const std::filesystem::path& path);

} // namespace qvn
