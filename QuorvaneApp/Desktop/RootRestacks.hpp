#pragma once
// Tells, from the X server's notifications about the root's children, when
// a window of another client went up or down the stack: raised or lowered
// (the sibling below it changed), mapped or unmapped. A move or a resize
// keeps the sibling and is no restack; a window whose sibling was never
// seen counts as restacked. This process's own windows (the ice, the pill,
// menus) are never news, so raising them again after a restack ends there;
// whether a window is this process's is asked once per window, and only
// while someone watches. The siblings are followed all the time.

#include <xcb/xcb.h>

#include <functional>
#include <map>
#include <optional>

namespace qvn {

class RootRestacks {
public:
    using OwnWindow = std::function<bool(xcb_window_t window)>;

    RootRestacks(xcb_window_t root, OwnWindow isOwn) : root_(root), isOwn_(std::move(isOwn)) {}

    // Takes any event of a connection that selected the root's
    // substructure; true when it restacked another client's window and
    // someone `watches` (else nobody is asked whose the window is).
    bool restacks(const xcb_generic_event_t& event, bool watches);

private:
    struct Child {
        std::optional<xcb_window_t> below;
        std::optional<bool> own;
    };

    bool others(xcb_window_t window, bool watches);

    xcb_window_t root_;
    OwnWindow isOwn_;
    std::map<xcb_window_t, Child> children_;
};

} // namespace qvn
