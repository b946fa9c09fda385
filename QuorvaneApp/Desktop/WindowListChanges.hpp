#pragma once
// Tells, from the X server's notifications, what of a window list read
// earlier may be out of date: the order of the windows (the window
// manager's stacking list, or the root's children), the current desktop,
// the facts of every window (a child of the root moved, was resized,
// mapped, unmapped, reparented or destroyed: the window it frames changed
// and which one that is goes unknown), or the facts of one window (a
// property of a window this connection watches). A child of the root that
// only went up or down the stack changes the order alone, so raising and
// activating windows elsewhere costs a new read of the order, not of every
// window. What the server does not tell (a property of a window that
// nobody here watches, such as its opacity) is read again only with the
// next change of its frame.

#include <xcb/xcb.h>

#include <cstdint>
#include <map>
#include <optional>

namespace qvn {

class WindowListChanges {
public:
    struct Stale {
        bool order = false;
        bool desktop = false;
        bool everyWindow = false;
        std::optional<xcb_window_t> window;
        bool operator==(const Stale&) const = default;
    };

    WindowListChanges(xcb_window_t root, xcb_atom_t stackingList, xcb_atom_t currentDesktop);

    // Takes any event of a connection that selected the root's
    // substructure and property changes.
    Stale stale(const xcb_generic_event_t& event);

private:
    struct Shape {
        std::int16_t x = 0;
        std::int16_t y = 0;
        std::uint16_t width = 0;
        std::uint16_t height = 0;
        std::uint16_t border = 0;
        bool operator==(const Shape&) const = default;
    };

    // True when `window` has another shape than last seen (or was not seen
    // since it was made).
    bool reshaped(xcb_window_t window, const Shape& shape);

    xcb_window_t root_;
    xcb_atom_t stackingList_;
    xcb_atom_t currentDesktop_;
    std::map<xcb_window_t, Shape> shapes_;
};

} // namespace qvn
