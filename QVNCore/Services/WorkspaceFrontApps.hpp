#pragma once
// The focus watcher's view of the workspace stand-in: the frontmost app's
// bundle identifier and its application-activated notification.

#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Services/FrontAppWorkspace.hpp"
#include "platform/Workspace.hpp"

#include <memory>

namespace qvn {

class WorkspaceFrontApps final : public FrontAppWorkspace {
public:
    // Activations are handed to `executor`, which must outlive every
    // registration.
    explicit WorkspaceFrontApps(MainExecutor& executor, platform::Workspace workspace = {});

    std::optional<std::string> frontmostBundleId() const override;
    Subscription observeActivations(std::function<void()> handler) override;

private:
    struct Registry;

    MainExecutor& executor_;
    platform::Workspace workspace_;
    std::shared_ptr<Registry> registry_;
};

} // namespace qvn
