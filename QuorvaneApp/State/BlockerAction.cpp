/*
 * Classifies the holder of a power assertion as stop, quit or system through a chain of checks
 * that can each end with an early answer. The executable path comes first, then the protected
 * names and folders, and the workspace is asked last. Quit is the answer left once every check has
 * passed.
 */
#include "QuorvaneApp/State/BlockerAction.hpp"

#include "QVNCore/Workload/ProcessListing.hpp"
#include "platform/PathMapping.hpp"
#include "platform/Workspace.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace qvn {
namespace {

constexpr std::string_view kCaffeinate = "/usr/bin/caffeinate";
// The closing slash keeps a folder such as /usrdata from matching /usr/.
constexpr std::array<std::string_view, 3> kSystemFolders{"/System/", "/usr/", "/sbin/"};

bool isProtectedName(const std::string& name) {
    static const std::set<std::string, std::less<>> names{
        "powerd",         "coreaudiod", "WindowServer", "launchd",  "loginwindow", "Dock",   "Finder",
        "SystemUIServer", "ControlCenter", "Spotlight", "sharingd", "bluetoothd",  "configd",
    };
    return names.contains(name);
}

bool isInSystemFolder(const std::string& path) {
    for (std::string_view folder : kSystemFolders) {
        if (path.starts_with(folder)) return true;
    }
    return false;
}

// The holder's executable under the macOS name it stands for.
std::optional<std::string> holderPath(std::int32_t pid) {
    const std::optional<std::string> local = executablePath(pid);
    if (!local) return std::nullopt;
    return platform::PathMapping::current().macPath(*local).string();
}

} // namespace

BlockerAction blockerAction(const SleepAssertion& assertion) {
    const std::optional<std::string> path = holderPath(assertion.pid);
    if (!path) return BlockerAction::system;
    // Must come before the folder check: this path starts with /usr/ and would otherwise be
    // classed as system.
    if (*path == kCaffeinate) return BlockerAction::stop;
    if (isProtectedName(assertion.name) || isInSystemFolder(*path)) return BlockerAction::system;
    const auto app = platform::Workspace().runningApplication(assertion.pid);
    // A pid the workspace does not know is left alone, like a menu-bar or background app.
    if (!app || app->activationPolicy != platform::ActivationPolicy::regular) return BlockerAction::system;
    return BlockerAction::quit;
}

} // namespace qvn
