#include "QVNCore/Support/ConfigFolder.hpp"

#include "QVNCore/Support/HomeFolder.hpp"

#include <cstdlib>

namespace qvn {

std::filesystem::path configFolder() {
    if (const char* folder = std::getenv(kConfigDirVariable); folder != nullptr && *folder != '\0') {
        return folder;
    }
    return homeFolder() / "Library" / "Application Support" / "quorvane-app";
}

} // namespace qvn
