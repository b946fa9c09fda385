#pragma once
// What the frost overlay asks of the workspace: this process's pid, the
// front app, and the events after which it lays its ice out again. Each
// registration lasts until its handle is destroyed; handlers run on the
// main executor. Main executor only.

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

struct FrostFrontApp {
    pid_t pid = 0;
    std::string name; // "" when the app has none
    bool operator==(const FrostFrontApp&) const = default;
};

// Ends its registration when destroyed.
class FrostObservation {
public:
    virtual ~FrostObservation() = default;
};
using FrostObserver = std::unique_ptr<FrostObservation>;

class FrostWorkspace {
public:
    virtual ~FrostWorkspace() = default;

    virtual pid_t currentPid() const = 0;
    virtual std::optional<FrostFrontApp> frontmostApplication() const = 0;

    // `activated` gets the app that became frontmost.
    virtual FrostObserver observeActivation(std::function<void(const FrostFrontApp&)> activated) = 0;
    virtual FrostObserver observeSpaceChange(std::function<void()> changed) = 0;
    // `terminated` runs after each of `pids` has ended; only they are
    // watched.
    virtual FrostObserver observeTermination(const std::vector<pid_t>& pids, std::function<void()> terminated) = 0;
    // Another app's window went up or down the stack without an
    // activation (a window manager that raises on its own, a client
    // raising a frame).
    virtual FrostObserver observeStackChange(std::function<void()> changed) = 0;
};

} // namespace qvn
