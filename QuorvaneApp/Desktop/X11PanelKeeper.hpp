#pragma once
// Keeps one of the app's windows a panel at the top edge of the screen,
// whatever a window manager or a user's tools (xdotool, wmctrl, a pager) do
// to it: on every desktop, never iconified, at its place, with that place
// reserved on the screen's edge (_NET_WM_STRUT_PARTIAL) so that maximised
// windows stay clear of it, and out of task lists and pagers
// (_NET_WM_STATE_SKIP_TASKBAR and _PAGER: a panel is no task). Where the
// window manager publishes no work area, it tells what other panels leave
// free of the screen, so that the window keeps clear of a top bar.
//
// Window managers read the hints of a panel differently, and some iconify,
// move or send to one desktop what they are asked to, panel or not. So after
// each change of the window, and of the current desktop, it reads what took
// and asks again for what did not: to map it again (which brings an
// iconified window back), to put it on every desktop, to move it back. A
// window manager that keeps refusing a move is asked once per place it
// chose, not forever. A window kept shown that is not mapped (unmapped by
// someone, or its map request dropped by a window manager on its way out) is
// mapped again when that shows: at its unmap, when the window manager ends
// and when a new one starts. Main thread only.

#include "QuorvaneApp/Desktop/X11ReservedBands.hpp"
#include "QuorvaneApp/Desktop/XcbConnection.hpp"

#include <QRect>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace qvn {

class X11PanelKeeper {
public:
    // Keeps `window`, which is not mapped yet: it is marked for every
    // desktop and out of task lists before a window manager first sees it.
    // `freeAreaChanged` runs when what other panels leave free changes
    // while the window is kept. None off X11.
    static std::unique_ptr<X11PanelKeeper> forQtPlatform(xcb_window_t window, std::function<void()> freeAreaChanged);
    ~X11PanelKeeper();
    X11PanelKeeper(const X11PanelKeeper&) = delete;
    X11PanelKeeper& operator=(const X11PanelKeeper&) = delete;

    // From now on the window is shown at `place` (root coordinates, device
    // pixels), along the top edge; its strut reserves the band down to its
    // bottom edge.
    void keepAt(const QRect& place);
    // The app hid the window: nothing is mended until it is kept again.
    void release();
    // Where the server has the window now: its own area, a frame left out,
    // in root coordinates (device pixels); none once it is gone. Qt's idea
    // of it can be stale: under a window manager that frames it, Qt may
    // keep the window's place inside the frame and miss the frame's move.
    std::optional<QRect> shownAt() const;
    // What the bands other panels reserve leave free of `screen` (root
    // coordinates, device pixels), while the window is kept; none where
    // the window manager publishes a work area (Qt reads it then).
    std::optional<QRect> freeArea(const QRect& screen) const { return bands_.freeArea(screen); }

    struct Atoms;

private:
    X11PanelKeeper(std::unique_ptr<XcbConnection> connection, xcb_window_t window,
                   std::function<void()> freeAreaChanged);
    void handle(const xcb_generic_event_t& event);
    void handleOwn(const xcb_generic_event_t& event);
    // Reads the other panels' bands again and tells when what they leave
    // free changed.
    void readBands();
    // Reads the window's state and mends what did not take.
    void check();
    // Maps the window kept shown when it is not mapped, then checks it.
    void showAgain();
    // Listens to the root's properties, or stops.
    void watchRoot(bool watching);
    // Watches the current window manager's check window for its end.
    void followWindowManager();
    void reserve(const QRect& place) const;
    // Asks for the window, seen on `desktop` while `current` shows, on
    // every desktop.
    void keepOnEveryDesktop(std::uint32_t desktop, std::optional<std::uint32_t> current) const;
    // Marks the window out of task lists and pagers: on the window itself
    // while no window manager has it, else by asking the window manager,
    // once until it shows them again.
    void keepOutOfTaskLists(const std::vector<std::uint32_t>& wmState, const std::vector<std::uint32_t>& netState);
    void markSkipped(std::vector<std::uint32_t> netState) const;

    std::unique_ptr<XcbConnection> connection_;
    xcb_window_t window_;
    std::unique_ptr<Atoms> atoms_;
    X11ReservedBands bands_;
    std::function<void()> freeAreaChanged_;
    std::optional<QRect> place_;
    bool skipAsked_ = false;
    // The place a window manager chose and was already asked to leave.
    std::optional<QPoint> refusedPlace_;
    xcb_window_t windowManagerCheck_ = XCB_WINDOW_NONE;
};

} // namespace qvn
