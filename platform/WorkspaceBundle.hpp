#pragma once
// What the workspace reads of an application bundle and of the processes
// that run one: shared by the listing, the actions and the watcher.

#include "platform/Workspace.hpp"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvn::platform {

struct BundleInfo {
    std::optional<std::string> identifier;
    std::optional<std::string> name;
    std::optional<std::string> executable; // CFBundleExecutable
    ActivationPolicy policy = ActivationPolicy::regular;
};

BundleInfo readBundle(const std::filesystem::path& bundle);

// The bundle whose Contents/MacOS folder holds `executable`.
std::optional<std::filesystem::path> bundleOfExecutable(const std::filesystem::path& executable);

std::vector<pid_t> allPids();
// None for no process and for a zombie, whose executable is gone.
std::optional<std::filesystem::path> executableOf(pid_t pid);
std::optional<pid_t> parentOf(pid_t pid);

class BundleCache;

// The app `pid` runs, its bundle read through `bundles`.
std::optional<RunningApplication> applicationOf(pid_t pid, BundleCache& bundles);

} // namespace qvn::platform
