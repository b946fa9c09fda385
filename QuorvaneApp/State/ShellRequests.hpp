#pragma once
// What the state asks of the shell around it: the delegate implements it,
// tests record the calls. Main executor only.

namespace qvn {

class ShellRequests {
public:
    virtual ~ShellRequests() = default;

    virtual void openDashboard() = 0;
    virtual void openSettings() = 0;
    virtual void checkForUpdates() = 0;
};

} // namespace qvn
