#pragma once
// Which app a coding-agent session was started from: the terminal, editor or
// other app whose name the views show and whose bundle identifier the auto
// mode compares with the frontmost app.

#include "QVNCore/Workload/ProcessEnvironment.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace qvn {

struct LaunchingApp {
    std::string name; // never empty
    std::optional<std::string> bundleId;
    bool operator==(const LaunchingApp&) const = default;
};

namespace LaunchingApps {

// The app that the variables a terminal or app hands down name, or a project
// folder of the Orca app; nothing when neither tells. First of: a variable
// whose name begins with "ORCA", TERM_PROGRAM (a known one), a non-empty
// __CFBundleIdentifier, a folder path holding "/orca/projects/".
std::optional<LaunchingApp> fromSigns(const EnvironmentMap& environment, std::string_view projectPath);

// The outermost app bundle around an executable, named by its folder without
// ".app" ("app" when nothing is left), with the identifier from its
// Info.plist; nothing outside every bundle.
std::optional<LaunchingApp> enclosing(std::string_view executablePath);

// What a session gets when no sign and no bundle names its app.
LaunchingApp launchd();

} // namespace LaunchingApps

} // namespace qvn
