#pragma once
// qvn-test-wm on the suite's X server: a window manager that holds the
// system tray and ends as some do, giving the tray up first and then, for a
// while, dropping the map requests it still redirects. Started by the test,
// signalled and ended by its pid.

#include "support/ChildGroup.hpp"
#include "support/TempDir.hpp"

#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

namespace qvn::testing {

class StandInWindowManager {
public:
    // Waits until it manages the screen and owns the tray.
    StandInWindowManager();

    bool ready() const { return said("ready"); }
    // It gives the tray up, drops map requests for a while and ends.
    void end() const;
    // Whether it has dropped the map request of `window`.
    bool droppedMapRequestOf(xcb_window_t window) const { return said("dropped " + std::to_string(window)); }
    // Once it has ended: the next window manager may start.
    void waitForExit() { process_->waitForExit(); }

private:
    bool said(const std::string& line) const;
    std::vector<std::string> lines() const;

    TempDir folder_;
    std::unique_ptr<ChildGroup> process_;
};

} // namespace qvn::testing
