#pragma once
// qvn-test-wm on the suite's X server: a window manager that holds the
// system tray and ends as some do, giving the tray up first and then, for a
// while, dropping the map requests it still redirects. Of the kinds that
// mind minimising, one minimises and un-minimises a window on a map
// request, another has no minimised state; both refuse every activation.
// A third minimises while it lists no allowed actions, keeps a task list
// and carries out activations, un-minimising the window.
// Started by the test, signalled and ended by its pid.

#include "support/ChildGroup.hpp"
#include "support/TempDir.hpp"

#include <xcb/xcb.h>

#include <memory>
#include <string>
#include <vector>

namespace qvn::testing {

class StandInWindowManager {
public:
    enum class Kind { endingTray, minimising, withoutMinimise, minimisingUnlisted };

    // Waits until it manages the screen and owns the tray.
    explicit StandInWindowManager(Kind kind = Kind::endingTray);

    bool ready() const { return said("ready"); }
    // It gives the tray up, drops map requests for a while and ends.
    void end() const;
    // Whether it has dropped the map request of `window`.
    bool droppedMapRequestOf(xcb_window_t window) const { return said("dropped " + std::to_string(window)); }
    // How often it mapped `window` as asked, and how often such a map
    // brought it back from the minimised state.
    int manages(xcb_window_t window) const { return times("managed " + std::to_string(window)); }
    int restores(xcb_window_t window) const { return times("restored " + std::to_string(window)); }
    bool ignoredMinimiseOf(xcb_window_t window) const { return said("ignored " + std::to_string(window)); }
    int iconifies(xcb_window_t window) const { return times("iconified " + std::to_string(window)); }
    // Once it has ended: the next window manager may start.
    void waitForExit() { process_->waitForExit(); }

private:
    bool said(const std::string& line) const { return times(line) > 0; }
    int times(const std::string& line) const;
    std::vector<std::string> lines() const;

    TempDir folder_;
    std::unique_ptr<ChildGroup> process_;
};

} // namespace qvn::testing
