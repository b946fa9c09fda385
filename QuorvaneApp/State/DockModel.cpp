/*
 * Turns the frozen apps into the Dock's badge and menu, and an icon variant into its file path,
 * keeping no state of its own.
 */
#include "QuorvaneApp/State/DockModel.hpp"

#include <utility>

namespace qvn {

std::optional<std::string> dockBadgeText(std::size_t frozenCount) {
    if (frozenCount == 0) return std::nullopt;
    return std::to_string(frozenCount);
}

std::vector<StatusMenuEntry> dockMenuEntries(const std::vector<std::string>& frozenNames) {
    if (frozenNames.empty()) return {};
    StatusMenuEntry title;
    title.title = verbatim("Frozen apps");
    title.enabled = false;
    std::vector<StatusMenuEntry> entries{std::move(title)};
    // The entries follow the title in the order unfreezeEntries gives them, each moved rather than
    // copied.
    for (StatusMenuEntry& entry : unfreezeEntries(frozenNames)) entries.push_back(std::move(entry));
    return entries;
}

std::filesystem::path appIconFile(const std::filesystem::path& resourcesFolder, AppIconVariant variant) {
    return resourcesFolder / "Icons" / (std::string(resourceName(variant)) + ".png");
}

} // namespace qvn
