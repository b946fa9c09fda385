#pragma once
// Beside the workspace's hide: where the desktop keeps the apps Focus
// Shield hides off the screen. The desktop's form sends away whatever of a
// hidden app still shows, also when the workspace already lists it hidden,
// and tells when a window it sent away comes back on screen without an
// activation (the window manager un-minimised it, or the app or another
// client mapped it again). Without an X server there is none. Main
// executor only.

#include "platform/Workspace.hpp"

#include <functional>

namespace qvn {

class HiddenAppWindows {
public:
    using Returned = std::function<void(const platform::RunningApplication& app)>;

    virtual ~HiddenAppWindows() = default;

    // Nothing for an app the workspace does not list hidden.
    virtual void sendAway(const platform::RunningApplication& app) = 0;
    // The shield keeps the app away no longer: nothing of it is sent away
    // again, and what it withdrew from the desktop shows again.
    virtual void giveBack(const platform::RunningApplication& app) = 0;
    // From now on `returned` runs with a hidden app each time a window of it
    // came back, once that window has been sent away again; it replaces the
    // one given before.
    virtual void followReturns(Returned returned) = 0;
};

} // namespace qvn
