#pragma once
// What the state asks of the shell around it: the delegate implements it,
// tests record the calls. Main executor only.

#include "QVNCore/Async/Task.hpp"

#include <chrono>

namespace qvn {

class ShellRequests {
public:
    virtual ~ShellRequests() = default;

    virtual void openDashboard() = 0;
    // As openDashboard, then true once the dashboard shows in front of the
    // user, false when it does not `within` that time.
    virtual Task<bool> bringDashboardForward(std::chrono::milliseconds within) = 0;
    virtual void openSettings() = 0;
    virtual void checkForUpdates() = 0;
};

} // namespace qvn
