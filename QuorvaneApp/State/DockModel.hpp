#pragma once
// What the Dock shows of the app: the badge that counts the frozen apps,
// the Dock menu that lists them for unfreezing, and the icon file of each
// variant in the bundle's resources.

#include "QuorvaneApp/State/StatusMenuModel.hpp"
#include "QVNCore/KeepAwake/ConfigEnums.hpp"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

// The count in decimal; no label at 0.
std::optional<std::string> dockBadgeText(std::size_t frozenCount);

// Empty with nothing frozen, so the Dock shows only its own entries; else
// the disabled title "Frozen apps" and the unfreeze entries.
std::vector<StatusMenuEntry> dockMenuEntries(const std::vector<std::string>& frozenNames);

// Icons/<resource name>.png inside the bundle's resources folder.
std::filesystem::path appIconFile(const std::filesystem::path& resourcesFolder, AppIconVariant variant);

} // namespace qvn
