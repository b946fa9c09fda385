#pragma once
// The workspace's hide, unhide and activate carried out on the X server.
// The workspace stand-in only records those requests in the platform root's
// state; this follower sees each one there and acts on the app's windows.
//
// An app's windows are the client windows whose owner is its main process
// or a descendant of it. Only apps whose bundle lies inside the platform
// root or the home folder are followed (Workspace::isOurs); any other
// app's windows are never touched.
//  - hidden: with a window manager each window it offers to minimise
//    (_NET_WM_ACTION_MINIMIZE among the window's _NET_WM_ALLOWED_ACTIONS),
//    or for which it lists no actions at all while it keeps a task list,
//    is iconified the ICCCM way. Any other shown window is unmapped and
//    remembered at once, which withdraws it: window managers without a
//    minimised state (tiling ones such as i3) would leave it on screen.
//    So is every window once the window manager has left one shown that
//    it was asked to iconify, and a window still shown half a second
//    after the request that is not offered to minimise. Without a window
//    manager each viewable window is unmapped and remembered.
//  - while hidden: each window of the app is watched (only those, only
//    then); one that shows again without an activation (un-minimised by
//    the window manager, mapped again by the app or another client) is
//    sent away again, and whoever follows the returns is told. One the
//    window manager made active is left to the activation it reports.
//  - unhidden: the windows this follower unmapped are mapped again, and
//    with a window manager the app's iconified windows too (the window
//    manager de-iconifies them, or manages a withdrawn one anew; the
//    front-most of those is activated once managed when the app is in
//    front, which also de-iconifies a window kept mapped while minimised).
//    Half a second later each of them still minimised is activated.
//  - given back (the shield no longer keeps the app away): the watch
//    ends, the windows this follower unmapped are mapped again and the
//    workspace no longer lists the app hidden; minimised windows stay
//    where the user finds them.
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
#include "QuorvaneApp/State/Focus/HiddenAppWindows.hpp"
#include "platform/Workspace.hpp"

#include <QObject>

#include <xcb/xcb.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

namespace qvn {

class X11AppWindows final : public HiddenAppWindows {
public:
    // Long enough for a busy window manager to iconify a window, short
    // enough that a hidden app does not linger where none will.
    static constexpr std::chrono::milliseconds kIconifyWait{500};

    // Follows `workspace` from now on; `post` runs a job on the main thread.
    // A window still shown `iconifyWait` after the iconify request is
    // withdrawn.
    X11AppWindows(std::shared_ptr<X11Desktop> desktop, platform::Workspace workspace,
                  const platform::Workspace::Poster& post, std::chrono::milliseconds iconifyWait = kIconifyWait);
    X11AppWindows(const X11AppWindows&) = delete;
    X11AppWindows& operator=(const X11AppWindows&) = delete;

    void sendAway(const platform::RunningApplication& app) override;
    void giveBack(const platform::RunningApplication& app) override;
    void followReturns(Returned returned) override { returned_ = std::move(returned); }

private:
    struct Atoms;
    // A window of a sent-away app, watched while the app is away.
    struct Watched {
        FrostObserver observer;
        // Last seen off the screen (unmapped or iconic).
        bool away = false;
    };
    // An app this follower sent away: the windows it unmapped itself, and
    // each of its windows watched.
    struct Away {
        platform::RunningApplication app;
        std::vector<xcb_window_t> unmapped;
        std::map<xcb_window_t, Watched> watched;
    };

    void hidden(const platform::RunningApplication& app);
    void unhidden(const platform::RunningApplication& app);
    void activated(const platform::RunningApplication& app);
    // Unmaps what the window manager left on the screen of a still hidden
    // app.
    void withdrawShown(const platform::RunningApplication& app);
    // Maps again what was sent away: the windows this follower unmapped,
    // and with a window manager the app's iconified windows.
    bool bringBack(const platform::RunningApplication& app, bool managed);
    void confirmShown(const platform::RunningApplication& app, const std::vector<xcb_window_t>& windows);

    void watch(Away& away, xcb_window_t window);
    // A watched window changed: back on screen after it was away, it goes
    // again.
    void windowChanged(pid_t app, xcb_window_t window, X11Desktop::Showing what);
    // Whether the window manager has a minimised state to put `window` in.
    bool minimises(xcb_window_t window) const;
    // What the window's _NET_WM_ALLOWED_ACTIONS say of minimising.
    enum class MinimiseOffer { offered, refused, unsaid };
    MinimiseOffer minimiseOffer(xcb_window_t window) const;
    bool keepsTaskList() const;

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
    // Mapped by its client, shown or not.
    bool isMapped(xcb_window_t window) const;

    std::shared_ptr<X11Desktop> desktop_;
    std::shared_ptr<const Atoms> atoms_;
    platform::Workspace workspace_;
    std::chrono::milliseconds iconifyWait_;
    // By main process, each app this follower sent away.
    std::map<pid_t, Away> sentAway_;
    // The window manager left a window shown that it was asked to iconify.
    bool ignoresMinimise_ = false;
    // By main process, the apps given back whose unhiding is still to be
    // heard of.
    std::set<pid_t> givenBack_;
    Returned returned_;
    // Ends the pending withdrawals with this follower.
    QObject timers_;
    std::vector<platform::WorkspaceObservation> observations_;
};

} // namespace qvn
