#pragma once
// Typing as a user's keyboard does, through XTEST on the suite's X server:
// the key events reach whichever window has the input focus, by way of the
// window manager, like those of a real keyboard. Keys are found by their
// keysym in the server's keyboard map.

#include <xcb/xcb.h>

#include <cstdint>
#include <string_view>

namespace qvn::testing {

// X11 keysyms of the keys tests press besides printable ASCII.
inline constexpr std::uint32_t kKeyTab = 0xff09;
inline constexpr std::uint32_t kKeyReturn = 0xff0d;
inline constexpr std::uint32_t kKeyEscape = 0xff1b;
inline constexpr std::uint32_t kKeyDown = 0xff54;
inline constexpr std::uint32_t kKeyEnd = 0xff57;

// Presses and releases the key of `keysym` (printable ASCII is its own
// keysym); an upper-case letter with Shift held.
void pressKey(xcb_connection_t* connection, std::uint32_t keysym);
// Presses the keys of printable ASCII `text` in order.
void typeText(xcb_connection_t* connection, std::string_view text);

} // namespace qvn::testing
