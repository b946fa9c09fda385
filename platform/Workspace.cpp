/*
 * Answers which applications run by looking up process ids, one at a time, through applicationOf
 * and a shared bundle cache. The listing, the lookup by pid and the frontmost app all take that
 * path, so they agree on what counts as an app.
 */
#include "platform/Workspace.hpp"

#include "platform/BundleCache.hpp"
#include "platform/WorkspaceBundle.hpp"
#include "platform/WorkspaceState.hpp"
#include "platform/WorkspaceWatch.hpp"

namespace qvn::platform {

Workspace::Workspace() : Workspace(nullptr) {}

// The lambda holds its own reference to the cache, so the watch can outlive this workspace. It
// reads bundles_, which must stay declared before watch_ to be initialised first.
Workspace::Workspace(std::shared_ptr<Poller> poller)
    : bundles_(std::make_shared<BundleCache>()),
      watch_(std::make_shared<WorkspaceWatch>([bundles = bundles_](pid_t pid) { return applicationOf(pid, *bundles); },
                                              std::move(poller))) {}

std::vector<RunningApplication> Workspace::runningApplications() const {
    std::vector<RunningApplication> applications;
    for (const pid_t pid : allPids()) {
        if (auto app = applicationOf(pid, *bundles_)) applications.push_back(std::move(*app));
    }
    return applications;
}

std::vector<RunningApplication> Workspace::runningApplications(const std::string& bundleIdentifier) const {
    std::vector<RunningApplication> applications = runningApplications();
    // An app without an identifier compares unequal to every text, even an empty one, so it is
    // dropped too.
    std::erase_if(applications,
                  [&](const RunningApplication& app) { return app.bundleIdentifier != bundleIdentifier; });
    return applications;
}

std::optional<RunningApplication> Workspace::runningApplication(pid_t pid) const {
    return applicationOf(pid, *bundles_);
}

std::optional<RunningApplication> Workspace::frontmostApplication() const {
    const std::optional<pid_t> pid = WorkspaceState::current().frontmost();
    if (!pid) return std::nullopt;
    return runningApplication(*pid);
}

} // namespace qvn::platform
