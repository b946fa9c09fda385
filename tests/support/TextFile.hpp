#pragma once
// Writing a test's input files.

#include <filesystem>
#include <string_view>

namespace qvn::testing {

// Writes `text` to `path` whole, creating the folders above it.
void writeTextFile(const std::filesystem::path& path, std::string_view text);

} // namespace qvn::testing
