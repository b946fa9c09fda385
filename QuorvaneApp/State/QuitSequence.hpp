#pragma once
// The one way the app ends. The first request closes the shutting-down gate
// for good (so requests already accepted start nothing more), stops the
// control server, saves the dashboard frame and gives everything back with
// restoreBeforeQuit; only when that has ended does it leave the event loop.
// A second request ends the process at once, whatever the first left
// undone. Main executor only.

#include "QuorvaneApp/State/AppState.hpp"
#include "QVNCore/Async/Task.hpp"

#include <functional>
#include <memory>

namespace qvn {

// Each step awaited before the next: Focus (the session stops, an open
// challenge closes unanswered, the rules are saved and published), the
// frost overlay (made here when it never was, then torn down), sleep (the
// session store restores it when it holds it), then the frozen apps are
// resumed, and the app rules and the agent rules give every process its
// default scheduling back. Sleep comes back before anything else is resumed.
// A step that throws is logged and the next one runs.
Task<void> restoreBeforeQuit(std::shared_ptr<AppState> state);

class QuitSequence {
public:
    struct Hooks {
        std::function<void()> stopControlServer;
        std::function<void()> saveFrame;
        // Leaves the event loop; the process then ends normally.
        std::function<void()> finish;
        // Ends the process on the spot.
        std::function<void()> exitNow = defaultExitNow;
    };

    QuitSequence(std::shared_ptr<AppState> state, Hooks hooks);

    void request();
    bool terminating() const { return terminating_; }

    static void defaultExitNow();

private:
    std::shared_ptr<AppState> state_;
    Hooks hooks_;
    bool terminating_ = false;
};

} // namespace qvn
