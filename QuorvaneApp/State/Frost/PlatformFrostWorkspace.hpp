#pragma once
// The frost overlay's workspace on the platform's: the front app, its
// activations and the ends of given processes, delivered on the main
// executor, and the space and stack changes of the desktop's own sources
// (X11 desktops). A desktop without them never reports such a change.

#include "QuorvaneApp/State/Frost/FrostWorkspace.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "platform/Workspace.hpp"

namespace qvn {

class PlatformFrostWorkspace final : public FrostWorkspace {
public:
    // Registers `changed` with the desktop, which calls it on the main
    // thread; the registration ends with the returned observer.
    using DesktopChanges = std::function<FrostObserver(std::function<void()> changed)>;

    // The executor must outlive the registrations.
    explicit PlatformFrostWorkspace(MainExecutor& executor, platform::Workspace workspace = {},
                                    DesktopChanges spaceChanges = {}, DesktopChanges stackChanges = {});

    pid_t currentPid() const override;
    std::optional<FrostFrontApp> frontmostApplication() const override;
    FrostObserver observeActivation(std::function<void(const FrostFrontApp&)> activated) override;
    FrostObserver observeSpaceChange(std::function<void()> changed) override;
    FrostObserver observeTermination(const std::vector<pid_t>& pids, std::function<void()> terminated) override;
    FrostObserver observeStackChange(std::function<void()> changed) override;

private:
    MainExecutor& executor_;
    platform::Workspace workspace_;
    DesktopChanges spaceChanges_;
    DesktopChanges stackChanges_;
    // Asked on every activation; a process keeps its pid.
    pid_t pid_;
};

} // namespace qvn
