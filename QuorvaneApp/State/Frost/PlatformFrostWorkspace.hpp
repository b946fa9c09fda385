#pragma once
// The frost overlay's workspace on the platform's: the front app and its
// activations and terminations, delivered on the main executor. A desktop
// without spaces never reports a space change.

#include "QuorvaneApp/State/Frost/FrostWorkspace.hpp"
#include "QVNCore/Async/MainExecutor.hpp"
#include "platform/Workspace.hpp"

namespace qvn {

class PlatformFrostWorkspace final : public FrostWorkspace {
public:
    // The executor must outlive the registrations.
    explicit PlatformFrostWorkspace(MainExecutor& executor, platform::Workspace workspace = {});

    pid_t currentPid() const override;
    std::optional<FrostFrontApp> frontmostApplication() const override;
    FrostObserver observeActivation(std::function<void(const FrostFrontApp&)> activated) override;
    FrostObserver observeSpaceChange(std::function<void()> changed) override;
    FrostObserver observeTermination(std::function<void()> terminated) override;

private:
    MainExecutor& executor_;
    platform::Workspace workspace_;
};

} // namespace qvn
