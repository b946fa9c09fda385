#pragma once
// Focus control. For now it holds the front-app watcher that the app rules
// need: made once, over the context's front-app workspace, then only
// started and stopped. Each change of the front app spawns a rules tick
// that holds this part through its lifetime; with the shutting-down gate
// closed a change starts nothing. Main executor only.

#include "QuorvaneApp/State/AppContext.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Services/FocusWatcher.hpp"

#include <optional>
#include <string>

namespace qvn {

class FocusControl {
public:
    static constexpr Duration kWatcherPollInterval = std::chrono::milliseconds(700);

    FocusControl(AppContext& context, WorkloadControl& workload);
    FocusControl(const FocusControl&) = delete;
    FocusControl& operator=(const FocusControl&) = delete;

    // Starts the watcher while an eco or auto rule exists or an app is under
    // rule control; stops it otherwise.
    void updateFocusWatcher();
    bool isWatching() const { return focusWatcher_ && focusWatcher_->isStarted(); }
    // The app the watcher last saw in front, else the workspace's frontmost
    // app; nothing when there is none.
    std::optional<std::string> frontBundleId() const;

private:
    void frontAppChanged();
    Task<void> tickRules() { return workload_.tickRules(); }

    AppContext& context_;
    WorkloadControl& workload_;
    std::optional<FocusWatcher> focusWatcher_;
    Lifetime lifetime_;
};

} // namespace qvn
