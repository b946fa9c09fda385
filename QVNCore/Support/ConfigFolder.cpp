/*
 * Resolves the state folder's path: an environment override is taken as it stands, otherwise fixed
 * names are appended to the home folder.
 */
#include "QVNCore/Support/ConfigFolder.hpp"

#include "QVNCore/Support/HomeFolder.hpp"
#include "platform/Environment.hpp"

namespace qvn {

std::filesystem::path configFolder() {
    if (std::optional<std::string> folder = platform::nonEmptyEnvironmentValue(kConfigDirVariable)) return *folder;
    return homeFolder() / "Library" / "Application Support" / "quorvane-app";
}

} // namespace qvn
