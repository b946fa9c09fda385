/*
 * Reduces a process path to its outermost bundle folder and reads that bundle's identifier and
 * executable name from its Info.plist. bundleIdForProcessPath joins the two halves: bundlePath
 * cuts the path, then bundleId hands the folder to metadata, which maps it to a local folder,
 * parses the list and picks out two texts. A step that fails gives an absent value.
 */
#include "QVNCore/Workload/BundleIdentity.hpp"

#include "QVNCore/Workload/PathComponents.hpp"
#include "platform/PathMapping.hpp"
#include "platform/PropertyList.hpp"

#include <algorithm>

namespace qvn::BundleIdentity {
namespace {

std::optional<std::string> nonEmptyText(const platform::PropertyList& dictionary, std::string_view key) {
    const platform::PropertyList* member = dictionary.find(key);
    if (member == nullptr) return std::nullopt;
    const std::string* text = member->as<std::string>();
    if (text == nullptr || text->empty()) return std::nullopt;
    return *text;
}

} // namespace

// Rebuilds the path with one slash before each component, so "//Apps/A.app//B.app/x" gives
// "/Apps/A.app" and spellings that differ in slashes give the same text. processPath must not
// borrow from `into`, which is cleared first.
bool bundlePath(std::string_view processPath, std::string& into) {
    into.clear();
    for (std::size_t start = 0; start < processPath.size();) {
        const std::size_t end = std::min(processPath.find('/', start), processPath.size());
        const std::string_view component = processPath.substr(start, end - start);
        if (!component.empty()) {
            into += '/';
            into += component;
            if (isBundleComponent(component)) return true;
        }
        start = end + 1;
    }
    // The components gathered so far name no bundle, so they must not reach the caller.
    into.clear();
    return false;
}

std::optional<std::string> bundlePath(std::string_view processPath) {
    std::string path;
    if (!bundlePath(processPath, path)) return std::nullopt;
    return path;
}

BundleMetadata metadata(std::string_view bundlePath) {
    // System app folders live inside the platform root on this machine.
    const platform::MappedPath folder = platform::PathMapping::current().map(bundlePath);
    if (folder.route == platform::PathRoute::refused) return {};
    const std::optional<platform::PropertyList> info =
        platform::readPropertyList(folder.local / "Contents" / "Info.plist");
    if (!info || info->as<platform::PropertyList::Dictionary>() == nullptr) return {};
    return {nonEmptyText(*info, "CFBundleIdentifier"), nonEmptyText(*info, "CFBundleExecutable")};
}

std::optional<std::string> bundleId(std::string_view bundlePath) { return metadata(bundlePath).identifier; }

std::optional<std::string> bundleIdForProcessPath(std::string_view processPath) {
    const std::optional<std::string> path = bundlePath(processPath);
    if (!path) return std::nullopt;
    return bundleId(*path);
}

} // namespace qvn::BundleIdentity
