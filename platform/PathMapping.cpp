#include "platform/PathMapping.hpp"

#include "platform/HomeFolder.hpp"
#include "platform/PlatformRoot.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

struct StandIn {
    std::string_view macPath;
    std::string_view placeInRoot;
};

// Written by the build from the one list of stand-ins it builds.
constexpr std::array kStandIns{
#include "StandInTable.inc"
};

// Linux programs that behave like their macOS namesakes for the arguments
// this system passes.
constexpr std::array<std::string_view, 7> kRealTools{
    "/bin/sh", "/usr/bin/true", "/usr/bin/mktemp", "/bin/rm", "/usr/bin/base64", "/bin/chmod", "/usr/bin/du",
};

// The machine's own system: its programs, libraries, helpers and settings.
// Only what the tables above name is reached in here; every other path is
// refused, so no Linux program of a macOS tool's name (or any other) runs.
constexpr std::array<std::string_view, 9> kMachineFolders{"/bin",  "/sbin",  "/lib", "/lib32", "/lib64",
                                                         "/libx32", "/usr", "/etc", "/boot"};

constexpr std::array<std::string_view, 4> kSystemFolders{"/Applications", "/System", "/Library", "/etc/sudoers.d"};

// A relative root follows the working folder, which may well be "/".
constexpr std::string_view kRelativeRoot = "the platform root is not an absolute path";

fs::path normalized(const fs::path& path) {
    fs::path result = path.lexically_normal();
    if (!result.has_filename() && result.has_relative_path()) result = result.parent_path();
    return result;
}

// With a merged /usr, /bin, /sbin and /lib are links into /usr, so a resolved
// path names the machine's folders by their targets; both spellings count.
std::vector<fs::path> machineFolderSpellings() {
    std::vector<fs::path> spellings;
    for (std::string_view folder : kMachineFolders) {
        spellings.emplace_back(folder);
        std::error_code error;
        const fs::path target = fs::weakly_canonical(fs::path(folder), error);
        if (!error) spellings.push_back(target);
    }
    return spellings;
}

bool isInMachineFolder(const fs::path& path) {
    static const std::vector<fs::path> folders = machineFolderSpellings();
    return std::any_of(folders.begin(), folders.end(),
                       [&](const fs::path& folder) { return isPathWithin(path, folder); });
}

MappedPath refusedPath(std::string_view macPath, std::string_view reason) {
    return {PathRoute::refused, {}, "Refused " + std::string(macPath) + ": " + std::string(reason)};
}

// The path with every link on the way followed, also links whose target
// does not exist yet (writing through one would create that target).
std::optional<fs::path> resolvedPath(const fs::path& path) {
    constexpr int kMaximumLinks = 40;
    std::vector<fs::path> pending(path.begin(), path.end());
    std::reverse(pending.begin(), pending.end());
    fs::path resolved;
    int linksFollowed = 0;
    while (!pending.empty()) {
        fs::path part = std::move(pending.back());
        pending.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            resolved = resolved.has_relative_path() ? resolved.parent_path() : resolved;
            continue;
        }
        const fs::path next = resolved / part;
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(next, error))) {
            resolved = next;
            continue;
        }
        if (++linksFollowed > kMaximumLinks) return std::nullopt;
        const fs::path target = fs::read_symlink(next, error);
        if (error) return std::nullopt;
        if (target.is_absolute()) resolved = target.root_path();
        const fs::path relative = target.relative_path();
        const std::vector<fs::path> parts(relative.begin(), relative.end());
        pending.insert(pending.end(), parts.rbegin(), parts.rend());
    }
    return resolved.lexically_normal();
}

// Links (the root itself, a folder inside it, or the stand-in file) could
// still lead to a live system tool or anywhere else on the machine.
std::optional<std::string> escapeFromRoot(const fs::path& root, const fs::path& local) {
    const std::optional<fs::path> target = resolvedPath(local);
    const std::optional<fs::path> resolvedRoot = resolvedPath(root);
    if (!target || !resolvedRoot) return "its stand-in " + local.string() + " cannot be resolved";
    if (isInMachineFolder(*target)) return "its stand-in leads into the machine's own system at " + target->string();
    if (!isPathWithin(*target, *resolvedRoot)) {
        return "its stand-in leads outside the platform root to " + target->string();
    }
    return std::nullopt;
}

MappedPath standInPath(std::string_view macPath, const fs::path& root, const fs::path& local) {
    // A root such as "/" or "/usr" would turn a stand-in back into the live
    // tool of the same name.
    if (isInMachineFolder(local)) {
        return refusedPath(macPath, "the platform root would place its stand-in in the machine's own system at " + local.string());
    }
    if (auto escape = escapeFromRoot(root, local)) return refusedPath(macPath, *escape);
    return {PathRoute::standIn, local, {}};
}

// A system folder must land in the root's own copy, never in the machine's
// folder of the same name (a root that is "/" or links there, or a link
// inside the root that leads out of it).
std::optional<std::string> systemFolderEscape(const fs::path& root, const fs::path& place) {
    const std::optional<fs::path> resolvedRoot = resolvedPath(root);
    const std::optional<fs::path> target = resolvedPath(place);
    if (!resolvedRoot || !target) return "its place " + place.string() + " cannot be resolved";
    if (*resolvedRoot == resolvedRoot->root_path()) return "the platform root is the machine's own root";
    if (!isPathWithin(*target, *resolvedRoot)) {
        return "its place leads outside the platform root to " + target->string();
    }
    return std::nullopt;
}

std::optional<fs::path> systemFolderPlace(const fs::path& path, const fs::path& root) {
    for (std::string_view folder : kSystemFolders) {
        if (isPathWithin(path, fs::path(folder))) return normalized(root / path.relative_path());
    }
    return std::nullopt;
}

} // namespace

bool isPathWithin(const fs::path& path, const fs::path& folder) {
    return std::mismatch(folder.begin(), folder.end(), path.begin(), path.end()).first == folder.end();
}

PathMapping::PathMapping(fs::path root, fs::path home)
    : root_(normalized(root)), home_(home.empty() ? fs::path() : normalized(home)) {}

PathMapping PathMapping::current() {
    return PathMapping(platformRoot(), homeFolder());
}

MappedPath PathMapping::map(std::string_view macPath) const {
    const fs::path path = normalized(fs::path(macPath));
    if (!path.is_absolute()) return refusedPath(macPath, "not an absolute path");

    for (const StandIn& standIn : kStandIns) {
        if (path != fs::path(standIn.macPath)) continue;
        if (!root_.is_absolute()) return refusedPath(macPath, kRelativeRoot);
        return standInPath(macPath, root_, root_ / standIn.placeInRoot);
    }
    for (std::string_view tool : kRealTools) {
        if (path == fs::path(tool)) return {PathRoute::realTool, path, {}};
    }
    if (auto place = systemFolderPlace(path, root_)) {
        if (!root_.is_absolute()) return refusedPath(macPath, kRelativeRoot);
        if (auto escape = systemFolderEscape(root_, *place)) return refusedPath(macPath, *escape);
        return {PathRoute::systemFolder, *place, {}};
    }
    if (isInMachineFolder(path)) return refusedPath(macPath, "a system path with no stand-in on this machine");
    if (root_.is_absolute() && isPathWithin(path, root_)) return {PathRoute::insideRoot, path, {}};
    if (home_.is_absolute() && home_ != home_.root_path() && isPathWithin(path, home_)) {
        return {PathRoute::home, path, {}};
    }
    return {PathRoute::asIs, path, {}};
}

fs::path PathMapping::macPath(const fs::path& local) const {
    const fs::path path = normalized(local);
    if (!root_.is_absolute() || !path.is_absolute()) return path;
    std::error_code error;
    const fs::path resolvedRoot = fs::weakly_canonical(root_, error);
    for (const fs::path& root : {root_, error ? root_ : resolvedRoot}) {
        if (!isPathWithin(path, root)) continue;
        const fs::path inside = path.lexically_relative(root);
        for (const StandIn& standIn : kStandIns) {
            if (inside == fs::path(standIn.placeInRoot)) return fs::path(standIn.macPath);
        }
        return normalized(fs::path("/") / inside);
    }
    return path;
}

fs::path PathMapping::resolve(std::string_view macPath) const {
    MappedPath mapped = map(macPath);
    if (mapped.route == PathRoute::refused) throw PathRefusedError(mapped.refusal);
    return std::move(mapped.local);
}

} // namespace qvn::platform
