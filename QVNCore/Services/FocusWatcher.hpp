#pragma once
// Follows which app is in front and reports each change of the frontmost
// app's bundle identifier once. It listens to the workspace's activation
// notification, which reacts at once, and polls the same source on a timer,
// which catches what the notification misses; the tracker keeps a switch
// that both see from being reported twice.
//
// Belongs to the main thread: construct, start, stop, refresh and destroy it
// there; notifications and timer firings run refresh() on the main
// executor. Both hold the watcher weakly, so once it is destroyed a pending
// notification or firing does nothing.

#include "QVNCore/Async/MainExecutor.hpp"
#include "QVNCore/Async/RepeatingTimer.hpp"
#include "QVNCore/Async/Subscription.hpp"
#include "QVNCore/Services/FocusTracker.hpp"
#include "QVNCore/Services/FrontAppWorkspace.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace qvn {

class FocusWatcher {
public:
    using FrontProvider = std::function<std::optional<std::string>()>;
    using ChangeHandler = std::function<void(const std::optional<std::string>&)>;

    // Without `frontProvider` the source is the workspace's frontmost app.
    // Asks the source once: the app in front now is never reported as a
    // change. Observes nothing until start().
    FocusWatcher(FrontAppWorkspace& workspace, MainExecutor& executor, Duration pollInterval,
                 FrontProvider frontProvider = {});
    ~FocusWatcher();
    FocusWatcher(const FocusWatcher&) = delete;
    FocusWatcher& operator=(const FocusWatcher&) = delete;

    // Runs after each reported change, with currentBundleId() already
    // updated; it may stop or drop the watcher.
    void setOnChange(ChangeHandler onChange);
    const std::optional<std::string>& currentBundleId() const;

    // Registers for activations and starts the poll timer; nothing while
    // started.
    void start();
    // Ends both; the watcher keeps what it last saw and can start again.
    void stop();
    bool isStarted() const { return observer_.has_value(); }

    // Asks the source now; reports and returns whether that is a change.
    bool refresh();

private:
    struct State;

    FrontAppWorkspace& workspace_;
    MainExecutor& executor_;
    Duration pollInterval_;
    std::shared_ptr<State> state_;
    std::optional<Subscription> observer_;
    std::optional<RepeatingTimer> timer_;
};

} // namespace qvn
