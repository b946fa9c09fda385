#pragma once
// Tells, from the X server's notifications about the root's children, when
// a window of another client went up or down the stack: raised or lowered
// (the sibling below it changed), mapped or unmapped. It keeps the root's
// stacking order as the notifications tell it, because a window's sibling
// changes when others move around it without a notification for it. A move
// or a resize keeps the sibling and is no restack; a window not yet seen
// counts as restacked. This process's own windows (the ice, the pill,
// menus) are never news, so raising them again after a restack ends there;
// whether a window is this process's is asked once per window, and only
// while someone watches or asks what is on top.

#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <vector>

namespace qvn {

class RootRestacks {
public:
    using OwnWindow = std::function<bool(xcb_window_t window)>;

    // `bottomToTop`: the root's children as a query of its tree gave them.
    RootRestacks(xcb_window_t root, std::vector<xcb_window_t> bottomToTop, OwnWindow isOwn);

    // Takes any event of a connection that selected the root's
    // substructure; true when it restacked another client's window and
    // someone `watches` (else nobody is asked whose the window is).
    bool restacks(const xcb_generic_event_t& event, bool watches);
    // Whether no window of another client stands above `window` among the
    // root's children, as the notifications tell the stacking: what is on
    // top need not be raised again. False for a window not seen.
    bool onTop(xcb_window_t window);

private:
    // Puts `window` directly above `sibling` (at the bottom for none, on
    // top for one not seen); true when that is not where it stood.
    bool place(xcb_window_t window, xcb_window_t sibling);
    void remove(xcb_window_t window);
    bool others(xcb_window_t window, bool watches);
    bool own(xcb_window_t window);

    xcb_window_t root_;
    OwnWindow isOwn_;
    std::vector<xcb_window_t> order_; // bottom to top
    std::map<xcb_window_t, bool> own_;
};

} // namespace qvn
