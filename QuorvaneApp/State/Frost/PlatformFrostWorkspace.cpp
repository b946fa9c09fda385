/*
 * Passes the overlay's questions and registrations on to the platform's workspace and to two
 * optional desktop sources. Handlers reach the main executor through postingTo: the platform's
 * workspace is handed it for activations and process ends, while postedFrom wraps the handler
 * itself for space and stack changes. Every registration hands back an observer that the caller
 * must keep for as long as it wants events.
 */
#include "QuorvaneApp/State/Frost/PlatformFrostWorkspace.hpp"

#include "QVNCore/Async/PostingTo.hpp"

#include <unistd.h>

namespace qvn {
namespace {

// Owns the platform's observation behind the overlay's observer type, so the two are destroyed
// together.
class PlatformObservation final : public FrostObservation {
public:
    explicit PlatformObservation(platform::WorkspaceObservation observation) : observation_(std::move(observation)) {}

private:
    platform::WorkspaceObservation observation_;
};

FrostFrontApp frontApp(const platform::RunningApplication& app) {
    // An application without a name is reported with an empty one, not left out.
    return {app.processIdentifier, app.localizedName.value_or("")};
}

// Posted, so that the layout never runs inside the desktop's own event
// handling.
FrostObserver postedFrom(const PlatformFrostWorkspace::DesktopChanges& source, MainExecutor& executor,
                         std::function<void()> changed) {
    // Without a source the observer is null, so callers of observeSpaceChange and
    // observeStackChange must accept a null one.
    if (!source) return nullptr;
    // `changed` stays in the closure and is not moved out when posted, since the source may report
    // many times.
    return source([post = postingTo(executor), changed = std::move(changed)] { post(changed); });
}

} // namespace

PlatformFrostWorkspace::PlatformFrostWorkspace(MainExecutor& executor, platform::Workspace workspace,
                                               DesktopChanges spaceChanges, DesktopChanges stackChanges)
    : executor_(executor), workspace_(std::move(workspace)), spaceChanges_(std::move(spaceChanges)),
      stackChanges_(std::move(stackChanges)), pid_(::getpid()) {}

pid_t PlatformFrostWorkspace::currentPid() const { return pid_; }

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
    return postedFrom(spaceChanges_, executor_, std::move(changed));
}

FrostObserver PlatformFrostWorkspace::observeStackChange(std::function<void()> changed) {
    return postedFrom(stackChanges_, executor_, std::move(changed));
}

FrostObserver PlatformFrostWorkspace::observeTermination(const std::vector<pid_t>& pids,
                                                         std::function<void()> terminated) {
    // The pid is dropped: a caller that watches several processes is told of an end, but not
    // whose.
    return std::make_unique<PlatformObservation>(workspace_.observeEnds(
        pids, postingTo(executor_), [terminated = std::move(terminated)](pid_t) { terminated(); }));
}

} // namespace qvn
