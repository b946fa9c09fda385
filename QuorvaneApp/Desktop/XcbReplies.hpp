#pragma once
// Small helpers for reading replies of the X server on a libxcb connection:
// replies own their memory, and an error reply (a window gone mid-read)
// simply yields no reply. Besides them, the one way of asking the window
// manager.

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace qvn::xcb {

// _NET_WM_DESKTOP's value for a window on every desktop.
inline constexpr std::uint32_t kEveryDesktop = 0xFFFFFFFF;
// WM_STATE's state of a shown window.
inline constexpr std::uint32_t kNormalState = 1;
// WM_STATE's state of an iconified window, and WM_CHANGE_STATE's request
// for it.
inline constexpr std::uint32_t kIconicState = 3;

// Replies and events come from malloc.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <typename T>
using Owned = std::unique_ptr<T, FreeDeleter>;

template <typename Reply, typename Cookie, typename ReplyFunction>
Owned<Reply> reply(xcb_connection_t* connection, Cookie cookie, ReplyFunction function) {
    xcb_generic_error_t* error = nullptr;
    Owned<Reply> answer(function(connection, cookie, &error));
    std::free(error);
    return answer;
}

inline Owned<xcb_get_property_reply_t> property(xcb_connection_t* connection, xcb_get_property_cookie_t cookie) {
    return reply<xcb_get_property_reply_t>(connection, cookie, xcb_get_property_reply);
}

inline xcb_get_property_cookie_t askProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t atom,
                                             std::uint32_t longs = 1) {
    return xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, longs);
}

// The 32-bit values of a property; none when it is absent or of another
// format.
inline std::vector<std::uint32_t> cardinals(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->format != 32) return {};
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    const int count = xcb_get_property_value_length(reply) / 4;
    return {values, values + std::max(count, 0)};
}

// The window a window-valued property names; none when it is absent,
// empty or None.
inline std::optional<xcb_window_t> namedWindow(const xcb_get_property_reply_t* reply) {
    if (reply == nullptr || reply->format != 32 || xcb_get_property_value_length(reply) < 4) return std::nullopt;
    const xcb_window_t window = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply));
    if (window == XCB_WINDOW_NONE) return std::nullopt;
    return window;
}

// A request to the window manager about `window`, sent to `root` as ICCCM
// and EWMH ask (at most five values). Not flushed.
inline void sendToRoot(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                       const std::vector<std::uint32_t>& data) {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy_n(data.begin(), std::min<std::size_t>(data.size(), 5), message.data.data32);
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
}

} // namespace qvn::xcb
