#pragma once
// The X server's notifications about the root's children, made by hand for
// the suites that play them without a server.

#include <xcb/xcb.h>

#include <cstdint>
#include <cstring>

namespace qvn::testing {

inline constexpr xcb_window_t kRoot = 1;

// Events of every kind arrive as 32 bytes in a generic event's room.
template <class Event>
xcb_generic_event_t generic(const Event& event) {
    static_assert(sizeof(Event) <= sizeof(xcb_generic_event_t));
    xcb_generic_event_t any{};
    std::memcpy(&any, &event, sizeof event);
    return any;
}

// `window` now stands directly above `above`, at `x`, `y`, `width` wide.
inline xcb_generic_event_t configured(xcb_window_t window, xcb_window_t above, std::int16_t x = 0,
                                      std::int16_t y = 0, std::uint16_t width = 0) {
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = kRoot;
    event.window = window;
    event.above_sibling = above;
    event.x = x;
    event.y = y;
    event.width = width;
    return generic(event);
}

inline xcb_generic_event_t created(xcb_window_t window, std::int16_t x = 0, std::int16_t y = 0,
                                   std::uint16_t width = 0) {
    xcb_create_notify_event_t event{};
    event.response_type = XCB_CREATE_NOTIFY;
    event.parent = kRoot;
    event.window = window;
    event.x = x;
    event.y = y;
    event.width = width;
    return generic(event);
}

inline xcb_generic_event_t circulated(xcb_window_t window, std::uint8_t place) {
    xcb_circulate_notify_event_t event{};
    event.response_type = XCB_CIRCULATE_NOTIFY;
    event.event = kRoot;
    event.window = window;
    event.place = place;
    return generic(event);
}

inline xcb_generic_event_t reparented(xcb_window_t window, xcb_window_t parent) {
    xcb_reparent_notify_event_t event{};
    event.response_type = XCB_REPARENT_NOTIFY;
    event.event = kRoot;
    event.window = window;
    event.parent = parent;
    return generic(event);
}

inline xcb_generic_event_t unmapped(xcb_window_t window) {
    xcb_unmap_notify_event_t event{};
    event.response_type = XCB_UNMAP_NOTIFY;
    event.event = kRoot;
    event.window = window;
    return generic(event);
}

inline xcb_generic_event_t propertyChanged(xcb_window_t window, xcb_atom_t atom) {
    xcb_property_notify_event_t event{};
    event.response_type = XCB_PROPERTY_NOTIFY;
    event.window = window;
    event.atom = atom;
    return generic(event);
}

} // namespace qvn::testing
