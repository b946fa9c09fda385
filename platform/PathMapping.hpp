#pragma once
// Turns a macOS absolute path into its place on this machine. macOS tools we
// provide run as stand-ins from the platform root, a few Linux programs that
// behave alike run as themselves, and every other path in the machine's own
// system folders (/bin, /sbin, /lib, /usr, /etc, /boot) is refused, so that
// no Linux program of the same name (shutdown, reboot), nor any other, runs.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qvn::platform {

enum class PathRoute {
    standIn,      // a tool we provide, inside the platform root
    realTool,     // a Linux program that behaves like its macOS namesake
    systemFolder, // a macOS system folder, placed inside the platform root
    insideRoot,   // already inside the platform root
    home,         // inside the home folder
    asIs,         // any other path (build outputs, temporary files)
    refused,
};

struct MappedPath {
    PathRoute route = PathRoute::refused;
    std::filesystem::path local; // empty when refused
    std::string refusal;         // why, naming the path; empty otherwise
    bool operator==(const MappedPath&) const = default;
};

// What() names the refused path and the reason.
class PathRefusedError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Whether `path` is `folder` or lies below it, judged on the names alone
// (no links followed).
bool isPathWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

class PathMapping {
public:
    PathMapping(std::filesystem::path root, std::filesystem::path home);
    // The current platform root and home folder.
    static PathMapping current();

    MappedPath map(std::string_view macPath) const;
    // The local path, or PathRefusedError.
    std::filesystem::path resolve(std::string_view macPath) const;
    // The other way: the macOS path that a local path inside the root
    // stands in for (a stand-in's own path, else the same place below "/").
    // The root counts under its name and with its links resolved, as the
    // process table shows paths. Any other path comes back as it stands.
    std::filesystem::path macPath(const std::filesystem::path& local) const;

private:
    std::filesystem::path root_;
    std::filesystem::path home_;
};

} // namespace qvn::platform
