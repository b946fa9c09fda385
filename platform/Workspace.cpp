#include "platform/Workspace.hpp"

#include "platform/WorkspaceBundle.hpp"
#include "platform/WorkspaceState.hpp"

namespace qvn::platform {

std::vector<RunningApplication> Workspace::runningApplications() const {
    std::vector<RunningApplication> applications;
    std::map<std::filesystem::path, BundleInfo> bundles;
    for (const pid_t pid : allPids()) {
        if (auto app = applicationOf(pid, bundles)) applications.push_back(std::move(*app));
    }
    return applications;
}

std::vector<RunningApplication> Workspace::runningApplications(const std::string& bundleIdentifier) const {
    std::vector<RunningApplication> applications = runningApplications();
    std::erase_if(applications,
                  [&](const RunningApplication& app) { return app.bundleIdentifier != bundleIdentifier; });
    return applications;
}

std::optional<RunningApplication> Workspace::runningApplication(pid_t pid) const {
    std::map<std::filesystem::path, BundleInfo> bundles;
    return applicationOf(pid, bundles);
}

std::optional<RunningApplication> Workspace::frontmostApplication() const {
    const std::optional<pid_t> pid = WorkspaceState::current().frontmost();
    if (!pid) return std::nullopt;
    return runningApplication(*pid);
}

} // namespace qvn::platform
