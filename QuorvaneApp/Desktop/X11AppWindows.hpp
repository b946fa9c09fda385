#pragma once
// The workspace's hide, unhide and activate carried out on the X server.
// The workspace stand-in only records those requests in the platform root's
// state; this follower sees each one there and acts on the app's windows.
//
// An app's windows are the client windows whose owner is its main process
// or a descendant of it. Only apps whose bundle lies inside the platform
// root or the home folder are followed (Workspace::isOurs); any other
// app's windows are never touched.
//  - hidden: with a window manager each window is iconified the ICCCM way;
//    without one each viewable window is unmapped and remembered. Window
//    managers without a minimised state (tiling ones such as i3) ignore
//    the request: a window still mapped and not iconic half a second later
//    is unmapped and remembered as well, which withdraws it.
//  - unhidden: the windows this follower unmapped are mapped again, and
//    with a window manager the app's iconified windows too (the window
//    manager de-iconifies them, or manages a withdrawn one anew; the
//    front-most of those is activated once managed when the app is in
//    front).
//  - activated: nothing when the app is no longer the frontmost one, or
//    the active window already is the app's (which is how the active-window
//    path into the workspace ends); otherwise its
//    front-most window is raised and activated, with a window manager by
//    _NET_ACTIVE_WINDOW, without one by raising it and focusing it.
//
// Each kind of request is seen by a watcher of its own, so they may arrive
// in another order than they were made: each acts only while the state
// still says what it reports, and an activation of an app that is no
// longer hidden first brings back whatever was sent away.
// A window gone meanwhile is skipped; any other failure is logged once per
// request and never shown: the workspace has already recorded the request.
// Main thread only; the wait for the window manager runs on Qt's event loop.

#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "platform/Workspace.hpp"

#include <QObject>

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace qvn {

class X11AppWindows {
public:
    // Follows `workspace` from now on; `post` runs a job on the main thread.
    X11AppWindows(std::shared_ptr<X11Desktop> desktop, platform::Workspace workspace,
                  const platform::Workspace::Poster& post);
    X11AppWindows(const X11AppWindows&) = delete;
    X11AppWindows& operator=(const X11AppWindows&) = delete;

private:
    struct Atoms;

    void hidden(const platform::RunningApplication& app);
    void unhidden(const platform::RunningApplication& app);
    void activated(const platform::RunningApplication& app);
    // Unmaps what the window manager left on the screen of a still hidden
    // app.
    void withdrawShown(const platform::RunningApplication& app);
    // Maps again what was sent away: the windows this follower unmapped,
    // and with a window manager the app's iconified windows.
    bool bringBack(const platform::RunningApplication& app, bool managed);

    bool shownInFront(const platform::RunningApplication& app) const;
    // A client window of the app's main process or of one it started.
    bool ownedBy(xcb_window_t window, const platform::RunningApplication& app) const;
    std::vector<X11Desktop::ClientWindow> windowsOf(const platform::RunningApplication& app) const;
    // Whether a window manager runs, and the window it made active; without
    // one, the window with the keyboard.
    struct Focus {
        bool managed = false;
        std::optional<xcb_window_t> active;
    };
    Focus focusNow() const;
    bool windowManagerRuns() const;
    bool isIconic(xcb_window_t window) const;
    bool canMinimise(xcb_window_t window) const;
    // Mapped by its client, shown or not.
    bool isMapped(xcb_window_t window) const;

    std::shared_ptr<X11Desktop> desktop_;
    std::shared_ptr<const Atoms> atoms_;
    platform::Workspace workspace_;
    // By main process, each app this follower sent away, with the windows
    // it unmapped itself.
    std::map<pid_t, std::vector<xcb_window_t>> sentAway_;
    // Ends the pending withdrawals with this follower.
    QObject timers_;
    std::vector<platform::WorkspaceObservation> observations_;
};

} // namespace qvn
