#pragma once
// Where an application bundle keeps its icon: the file its Info.plist names
// as CFBundleIconFile in Contents/Resources (".icns" added when the name has
// no extension), else a ".png" of the same base name beside it. Views draw
// what they can decode and a placeholder for the rest.

#include <filesystem>
#include <optional>

namespace qvn {

class AppIconLocator {
public:
    // Nothing when the bundle names no icon or neither file exists.
    static std::optional<std::filesystem::path> iconFile(const std::filesystem::path& bundle);
};

} // namespace qvn
