#pragma once
// What the status item, its popover and the Dock ask of the delegate that
// owns them and the dashboard: the dashboard shown and activated, the notice
// about updates, and the app's quit.

namespace qvn {

class ShellActions {
public:
    virtual void showDashboard() = 0;
    virtual void checkForUpdates() = 0;
    virtual void requestQuit() = 0;

protected:
    ~ShellActions() = default;
};

} // namespace qvn
