#pragma once
// The running applications that per-app rules are matched against and that
// the app pickers show: one entry per bundle identifier, sorted by name.

#include "platform/Workspace.hpp"

#include <sys/types.h>

#include <string>
#include <vector>

namespace qvn {

struct RunningApp {
    std::string bundleId;   // never empty
    std::string name;       // the bundle identifier when the app gives no name
    pid_t pid = 0;          // the main process, always 2 or more
    std::string bundlePath; // never empty
    bool operator==(const RunningApp&) const = default;
};

class RunningAppListing {
public:
    virtual ~RunningAppListing() = default;
    virtual std::vector<RunningApp> runningApps() const = 0;
};

class WorkspaceAppListing final : public RunningAppListing {
public:
    std::vector<RunningApp> runningApps() const override;
};

// The listing made from the workspace's applications in the order it gives
// them. Skipped: apps without a bundle identifier or bundle path, pids below
// 2, prohibited apps, and the platform vendor's apps that are not regular
// (background agents, menu-bar helpers). Of two instances of one bundle
// identifier the one with the shorter bundle path stays, on a tie the first.
std::vector<RunningApp> listedApps(const std::vector<platform::RunningApplication>& applications);

} // namespace qvn
