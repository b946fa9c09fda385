#pragma once
// The application bundle the app runs from, and what its Info.plist says.
// A binary run from the build tree has no bundle.

#include "platform/PropertyList.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace qvn {

class MainBundle {
public:
    // The bundle at `path` ("Name.app"); an unreadable Info.plist has no
    // entries.
    explicit MainBundle(std::filesystem::path path);

    // The "Name.app" around the running executable, if any.
    static std::optional<MainBundle> ofRunningExecutable();
    // The "Name.app" around `executablePath`, if any.
    static std::optional<MainBundle> around(std::string_view executablePath);

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path resourcesFolder() const { return path_ / "Contents" / "Resources"; }

    // Text entries only; an empty identifier names nothing, while an empty
    // version or name is shown as it stands.
    std::optional<std::string> identifier() const;
    std::optional<std::string> shortVersion() const { return text("CFBundleShortVersionString"); }
    std::optional<std::string> displayName() const { return text("CFBundleDisplayName"); }

private:
    std::optional<std::string> text(std::string_view key) const;

    std::filesystem::path path_;
    std::optional<platform::PropertyList> info_;
};

// The short version of the bundle, else "2.2.0".
std::string appVersionString(const std::optional<MainBundle>& bundle);
// The display name of the bundle, else "Quorvane".
std::string appDisplayName(const std::optional<MainBundle>& bundle);

} // namespace qvn
