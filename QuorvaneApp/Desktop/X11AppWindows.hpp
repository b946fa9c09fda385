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
//    without one each viewable window is unmapped and remembered.
//  - unhidden: with a window manager its iconified windows are mapped again
//    (the window manager de-iconifies them); without one exactly the
//    windows this follower unmapped.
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
// Main thread only.

#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "platform/Workspace.hpp"

#include <xcb/xcb.h>

#include <map>
#include <memory>
#include <vector>

namespace qvn {

class X11AppWindows {
public:
    // Follows from now on; `post` runs a job on the main thread.
    X11AppWindows(std::shared_ptr<X11Desktop> desktop, const platform::Workspace::Poster& post);
    X11AppWindows(const X11AppWindows&) = delete;
    X11AppWindows& operator=(const X11AppWindows&) = delete;

private:
    struct Atoms;

    void hidden(const platform::RunningApplication& app);
    void unhidden(const platform::RunningApplication& app);
    void activated(const platform::RunningApplication& app);
    // Maps again what was sent away: the windows this follower unmapped,
    // or with a window manager the app's iconified windows.
    bool bringBack(const platform::RunningApplication& app, bool managed);

    bool stillFrontmost(const platform::RunningApplication& app) const;
    std::vector<X11Desktop::ClientWindow> windowsOf(const platform::RunningApplication& app) const;
    bool windowManagerRuns() const;
    std::optional<xcb_window_t> activeWindow(bool managed) const;
    bool isIconic(xcb_window_t window) const;

    std::shared_ptr<X11Desktop> desktop_;
    std::shared_ptr<const Atoms> atoms_;
    platform::Workspace workspace_;
    // By main process: the windows this follower hid.
    std::map<pid_t, std::vector<xcb_window_t>> sentAway_;
    std::vector<platform::WorkspaceObservation> observations_;
};

} // namespace qvn
