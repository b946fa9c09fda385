#pragma once
// The X11 desktop as the app reads it beside Qt: other clients' windows as
// a window list (front-most first, in the keys the frost geometry reads),
// whether a compositor runs, desktop (space) changes, restacks of other
// clients' windows, and the active window, which it makes the workspace's
// frontmost app.
//
// It talks to the X server on a libxcb connection of its own, so it never
// touches Qt's root event mask, and a window that vanishes mid-read gives an
// error reply it drops instead of ending the process. Events are read when
// dispatchEvents() runs: from the Qt event loop once watchOnEventLoop() was
// called, or by hand where there is none. Main thread only.
//
// Window list: the window manager's _NET_CLIENT_LIST_STACKING when it sets
// one, else the root's children; input-only and desktop windows left out.
// Bounds are root coordinates in device-independent pixels, widened by the
// window manager's frame. Layers: 0 normal, 3 kept above, 20 dock, 101
// override-redirect (menus, tooltips, our own ice and pills). The owner pid
// comes from the server (X-Resource), else from _NET_WM_PID of a window of
// this host; a window with neither has no owner. All requests of a stage go
// out before any reply is read. What the list read is kept until the
// server tells of a change that concerns it (WindowListChanges), so a list
// read again after a window went up the stack asks only for the new order.

#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "QuorvaneApp/State/DashboardGeometry.hpp"
#include "QuorvaneApp/State/Frost/FrostWorkspace.hpp"
#include "QuorvaneApp/State/Frost/WindowListReading.hpp"
#include "platform/Workspace.hpp"

#include <xcb/xcb.h>

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QSocketNotifier;
class QObject;

namespace qvn {

class RootRestacks;
class WindowListChanges;

class X11Desktop final : public WindowListReading {
public:
    // On `display` (DISPLAY when empty); none when no X server answers.
    // `scale` is the screens' device pixel ratio.
    static std::shared_ptr<X11Desktop> connect(const std::string& display = "", double scale = 1);
    // On Qt's display when Qt's platform is xcb; none elsewhere.
    static std::shared_ptr<X11Desktop> forQtPlatform();
    ~X11Desktop() override;
    X11Desktop(const X11Desktop&) = delete;
    X11Desktop& operator=(const X11Desktop&) = delete;

    std::optional<platform::PropertyList> copyWindowInfo(std::uint32_t options) const override;
    // Counts the changes told since the connection opened that may concern
    // the list; none once the connection has failed.
    std::optional<std::uint64_t> version() const override;
    // The list of the given windows, front-most first: the stage after the
    // candidates are known. A window gone by then is left out.
    std::optional<platform::PropertyList> describe(const std::vector<xcb_window_t>& frontToBack,
                                                   std::uint32_t options) const;

    // A client window as the app's windows are found: front-most first,
    // without override-redirect (menus, tooltips) and desktop elements.
    struct ClientWindow {
        xcb_window_t window = 0;
        std::optional<pid_t> owner;
        bool viewable = false; // mapped, its parents too
    };
    std::vector<ClientWindow> clientWindows() const;

    // Whether no other client's window stands above `window`, one of the
    // root's children, as the server's notifications told the stacking: a
    // window on top need not be raised again.
    bool onTop(xcb_window_t window) const;

    // Whether a compositing manager owns _NET_WM_CM_S<screen>.
    bool compositing() const;
    // Puts `window` on every desktop (sticky); before it maps, the window
    // manager shows it on whichever desktop is current. A window manager
    // that puts it on one desktop all the same is asked again, once for
    // each desktop it chose, while the window lives.
    void showOnEveryDesktop(xcb_window_t window);
    // Puts the shown `window` in front with the keyboard as the user's own
    // action does, once the window manager manages it (it acts on no
    // other window); for a window that answers what the user just did, or
    // another client's that the app brings back.
    void activateForUser(xcb_window_t window);
    // Whether a running window manager names `feature` in _NET_SUPPORTED.
    bool windowManagerOffers(xcb_atom_t feature) const;
    // Brings the app's own shown `window` to the user: a window the window
    // manager keeps on another desktop is asked over to the current one
    // first (the window comes to the user, not the user to the window),
    // then it is activated as activateForUser does. False, asking nothing,
    // where no window manager takes activation requests: the caller gives
    // the window the keyboard itself.
    bool bringToUser(xcb_window_t window);
    // Whether the server shows `window` in front of the user now: mapped
    // and not minimised, on the current desktop (or on every one), and the
    // active window, or the window a sheet active in front of it belongs
    // to, where the window manager names one. Without a window manager,
    // being mapped is all there is to it.
    bool inFrontOfUser(xcb_window_t window) const;
    // `changed` runs on each change that may bear on inFrontOfUser(window)
    // (its map, states and desktop, the current desktop, the active window)
    // until the observer is destroyed.
    FrostObserver observeInFront(xcb_window_t window, std::function<void()> changed);

    // The frame the window manager has put around `window`
    // (_NET_FRAME_EXTENTS), read now: none while the window is unmapped
    // (before the window manager has taken it in, and once it has let it go
    // or, as most do, iconified it), no frame where no window manager keeps
    // the property.
    // Qt learns of a frame only with the window's next move or resize. In
    // device-independent pixels.
    std::optional<FrameMargins> frameExtents(xcb_window_t window) const;
    // The frame around `window` as the server holds it: the extents above
    // where the window manager offers them, else the window it put
    // `window` in (i3 draws its title bar in one and sets no extents). No
    // frame for a window on the root itself; none while it is unmapped.
    std::optional<FrameMargins> drawnFrame(xcb_window_t window) const;
    // Where `window` itself is on the screen and its size, as the server
    // has them now; none while it is unmapped. Qt learns of a move by the
    // window manager only when the manager tells it, which some skip. In
    // device-independent pixels.
    std::optional<WindowBounds> contentPlace(xcb_window_t window) const;
    // `changed` runs each time the window manager sets the frame of
    // `window` and each time the window is mapped, until the observer is
    // destroyed.
    FrostObserver observeFrameExtents(xcb_window_t window, std::function<void()> changed);

    // `changed` runs each time `window` is mapped or unmapped and each time
    // its WM_STATE or _NET_WM_STATE changes, until the observer is
    // destroyed: how another client's window leaves the minimised or
    // withdrawn state, whoever brings it back. Then its changes no longer
    // wake this connection, unless it watches the window for another need.
    // Events may be handled a while after they came: a map or unmap says
    // what happened then, a state read now may already tell what followed.
    enum class Showing { mapped, unmapped, stateChanged };
    FrostObserver observeShowing(xcb_window_t window, std::function<void(Showing)> changed);

    // `changed` runs after each switch of the current desktop, until the
    // observer is destroyed.
    FrostObserver observeSpaceChange(std::function<void()> changed);
    // `changed` runs after another client's window went up or down the
    // stack (RootRestacks), once for the events read together, until the
    // observer is destroyed. Window managers raise windows without
    // activating them, and let any client raise their frames.
    FrostObserver observeStackChange(std::function<void()> changed);
    // From now on the app of the active window (or of its nearest
    // ancestor process) becomes the workspace's frontmost app, shown if it
    // was hidden, however the window came to the front; a window of no app
    // leaves the workspace with no app in front.
    void followActiveWindow() { followsActiveWindow_ = true; }
    // While following, the app whose window the window manager last made
    // active, as far as the events read so far tell; none when no app's
    // window is active or when not following.
    std::optional<pid_t> activeApp() const { return activeApp_; }
    // `asked` runs with the window named by each request any client sends
    // the window manager to minimise a window (ICCCM's WM_CHANGE_STATE to
    // IconicState): window managers that minimise a dialog's whole group
    // leave no other trace of which window was meant.
    void followMinimiseRequests(std::function<void(xcb_window_t)> asked) { minimiseAsked_ = std::move(asked); }

    int fileDescriptor() const;
    // Handles every event that has arrived.
    void dispatchEvents();
    // Lets the Qt event loop call dispatchEvents() when events arrive.
    void watchOnEventLoop();

    xcb_connection_t* connection() const { return connection_; }
    xcb_window_t root() const { return root_; }
    // A request to the window manager about `window` (at most five
    // values), sent to the root as ICCCM and EWMH ask; not flushed.
    void sendToRoot(xcb_window_t window, xcb_atom_t type, const std::vector<std::uint32_t>& data) const;

    struct Atoms;
    struct WindowFacts;
    struct Handlers;

private:
    X11Desktop(xcb_connection_t* connection, int screenNumber, double scale);

    // The windows to list, front to back: the window manager's stacking
    // list, or the root's children where it keeps none.
    xcb_get_property_cookie_t askStacking() const;
    std::vector<xcb_window_t> candidatesFrom(xcb_get_property_cookie_t stacking) const;
    // Keeps the order the stacking list gives as the listed one.
    void readOrder(xcb_get_property_cookie_t stacking) const;
    // The list's windows and what is known of them, as last read, each read
    // again once a change concerns it.
    struct Listing;
    std::vector<xcb_window_t> listedOrder() const;
    std::vector<WindowFacts> listedFacts(const std::vector<xcb_window_t>& frontToBack) const;
    std::optional<std::uint32_t> listedDesktop() const;
    // The app whose window this is, or none for a plain program's.
    std::optional<pid_t> listedApp(const WindowFacts& facts) const;
    // The root's children, bottom to top.
    std::vector<xcb_window_t> rootChildren() const;
    // Asks about every window before reading any answer; a window gone
    // meanwhile is left out.
    std::vector<WindowFacts> factsAbout(const std::vector<xcb_window_t>& frontToBack,
                                        std::optional<std::uint32_t> desktop) const;
    void dispatchQueuedEvents();
    void noteArrived(xcb_generic_event_t* (*next)(xcb_connection_t*)) const;
    void handleNoted();
    void handle(const xcb_generic_event_t& event);
    void reportRestack();
    bool isOwn(xcb_window_t window) const;
    std::optional<std::uint32_t> currentDesktop() const;
    // The root's child that holds `window`, or `window` itself.
    xcb_window_t topAncestor(xcb_window_t window) const;
    void activeWindowChanged();
    // Hears of the map of a window named active before it was mapped.
    void awaitMap(xcb_window_t window);
    FrostObserver observeProperty(xcb_window_t window, xcb_atom_t atom, std::function<void()> changed);
    void keepOnEveryDesktop(xcb_window_t window);
    bool managed(xcb_window_t window) const;
    // Whether the window manager names `window` among the clients it stacks.
    bool listedByWindowManager(xcb_window_t window) const;
    void activateNow(xcb_window_t window);
    // Another client's window stops waking this connection once no need of
    // its own is left.
    void stopHearing(xcb_window_t window);
    void sendActivation(xcb_window_t window) const;

    xcb_connection_t* connection_;
    int screenNumber_;
    double scale_;
    xcb_window_t root_ = 0;
    std::unique_ptr<Atoms> atoms_;
    bool resourcePids_ = false;
    std::string host_;
    bool followsActiveWindow_ = false;
    std::optional<pid_t> activeApp_;
    // The window named active while unmapped, until it maps or another is.
    std::optional<xcb_window_t> activeBeforeMap_;
    std::function<void(xcb_window_t)> minimiseAsked_;
    std::shared_ptr<Handlers> propertyHandlers_;
    std::shared_ptr<Handlers> stackHandlers_;
    std::unique_ptr<RootRestacks> restacks_;
    std::unique_ptr<WindowListChanges> changes_;
    std::unique_ptr<Listing> listing_;
    // Events whose changes the mirrors have taken, for the handlers.
    mutable std::deque<xcb::Owned<xcb_generic_event_t>> noted_;
    mutable bool restacked_ = false;
    // The windows kept on every desktop, each with the desktop the window
    // manager was last asked to take it from.
    std::map<xcb_window_t, std::optional<std::uint32_t>> everyDesktop_;
    // The windows to activate once the window manager manages them.
    std::set<xcb_window_t> toActivate_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QObject> blockWatch_;
    // Names the app in front on each activation the window manager makes.
    platform::Workspace workspace_;
};

} // namespace qvn
