/*
 * Answers which app is in front and reports when that changes, by wrapping the workspace. Each
 * observation is kept in a shared registry under its own id, and the returned subscription carries
 * the registry and that id, which is how unsubscribe finds the observation to erase.
 */
#include "QVNCore/Services/WorkspaceFrontApps.hpp"

#include "QVNCore/Async/PostingTo.hpp"

#include <map>
#include <utility>

namespace qvn {

// The live observations, each ended when its subscription handle goes.
struct WorkspaceFrontApps::Registry final : detail::SubscriptionOwner {
    void unsubscribe(std::uint64_t id) override { observations.erase(id); }
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, platform::WorkspaceObservation> observations;
};

WorkspaceFrontApps::WorkspaceFrontApps(MainExecutor& executor, platform::Workspace workspace)
    : executor_(executor), workspace_(std::move(workspace)), registry_(std::make_shared<Registry>()) {}

std::optional<std::string> WorkspaceFrontApps::frontmostBundleId() const {
    const auto front = workspace_.frontmostApplication();
    if (!front) return std::nullopt;
    return front->bundleIdentifier;
}

Subscription WorkspaceFrontApps::observeActivations(std::function<void()> handler) {
    // Ids only count up, so an old handle cannot end a later observation.
    const std::uint64_t id = registry_->nextId++;
    registry_->observations.emplace(
        id, workspace_.observe(platform::WorkspaceEvent::activated, postingTo(executor_),
                               [handler = std::move(handler)](const platform::RunningApplication&) { handler(); }));
    return Subscription(registry_, id);
}

} // namespace qvn
