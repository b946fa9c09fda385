#include "QuorvaneApp/State/Frost/PlatformFrostWorkspace.hpp"

#include "QVNCore/Async/PostingTo.hpp"

#include <unistd.h>

namespace qvn {
namespace {

class PlatformObservation final : public FrostObservation {
public:
    explicit PlatformObservation(platform::WorkspaceObservation observation) : observation_(std::move(observation)) {}

private:
    platform::WorkspaceObservation observation_;
};

FrostFrontApp frontApp(const platform::RunningApplication& app) {
    return {app.processIdentifier, app.localizedName.value_or("")};
}

} // namespace

PlatformFrostWorkspace::PlatformFrostWorkspace(MainExecutor& executor, platform::Workspace workspace,
                                               SpaceChanges spaceChanges)
    : executor_(executor), workspace_(std::move(workspace)), spaceChanges_(std::move(spaceChanges)) {}

pid_t PlatformFrostWorkspace::currentPid() const { return ::getpid(); }

std::optional<FrostFrontApp> PlatformFrostWorkspace::frontmostApplication() const {
    const auto app = workspace_.frontmostApplication();
    if (!app) return std::nullopt;
    return frontApp(*app);
}

FrostObserver PlatformFrostWorkspace::observeActivation(std::function<void(const FrostFrontApp&)> activated) {
    return std::make_unique<PlatformObservation>(
        workspace_.observe(platform::WorkspaceEvent::activated, postingTo(executor_),
                           [activated = std::move(activated)](const platform::RunningApplication& app) {
                               activated(frontApp(app));
                           }));
}

FrostObserver PlatformFrostWorkspace::observeSpaceChange(std::function<void()> changed) {
    if (!spaceChanges_) return nullptr;
    // Posted, so that the layout never runs inside the desktop's own event
    // handling.
    return spaceChanges_([post = postingTo(executor_), changed = std::move(changed)] { post(changed); });
}

FrostObserver PlatformFrostWorkspace::observeTermination(std::function<void()> terminated) {
    return std::make_unique<PlatformObservation>(
        workspace_.observe(platform::WorkspaceEvent::terminated, postingTo(executor_),
                           [terminated = std::move(terminated)](const platform::RunningApplication&) {
                               terminated();
                           }));
}

} // namespace qvn
