/*
 * Writes in binary mode, so the bytes land unchanged.
 */
#include "support/TextFile.hpp"

#include <fstream>
#include <stdexcept>

namespace qvn::testing {

void writeTextFile(const std::filesystem::path& path, std::string_view text) {
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << text;
    // Flushed here because the stream's destructor would hide a failed write.
    if (!file.flush()) throw std::runtime_error("could not write " + path.string());
}

} // namespace qvn::testing
