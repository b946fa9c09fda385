#pragma once
// What the focus watcher needs of the workspace: the frontmost app and word
// of every application activation.

#include "QVNCore/Async/Subscription.hpp"

#include <functional>
#include <optional>
#include <string>

namespace qvn {

class FrontAppWorkspace {
public:
    virtual ~FrontAppWorkspace() = default;

    // The bundle identifier of the frontmost application; nothing when no
    // application is in front or it has no identifier.
    virtual std::optional<std::string> frontmostBundleId() const = 0;

    // Calls `handler`, from any thread, after every application activation
    // until the handle is dropped. What was activated is not passed: the
    // watcher asks for the frontmost app itself.
    virtual Subscription observeActivations(std::function<void()> handler) = 0;
};

} // namespace qvn
