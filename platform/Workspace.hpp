#pragma once
// The workspace of running applications. An application is a process whose
// executable sits directly in a bundle's Contents/MacOS folder (the bundle's
// own executable when Info.plist names one); what it calls itself comes from
// the bundle's Contents/Info.plist. Every call reads the process table
// afresh.

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace qvn::platform {

// Declared in Info.plist: LSBackgroundOnly makes an app prohibited from the
// user interface, LSUIElement an accessory (menu-bar) app.
enum class ActivationPolicy { regular, accessory, prohibited };

// Empty texts in Info.plist count as absent.
struct RunningApplication {
    pid_t processIdentifier = 0;
    std::optional<std::string> bundleIdentifier; // CFBundleIdentifier
    std::optional<std::string> localizedName;    // CFBundleDisplayName, else CFBundleName
    std::string bundlePath;                      // the "Name.app" folder
    ActivationPolicy activationPolicy = ActivationPolicy::regular;
    bool operator==(const RunningApplication&) const = default;
};

class Workspace {
public:
    // In the kernel's pid order.
    std::vector<RunningApplication> runningApplications() const;
};

} // namespace qvn::platform
