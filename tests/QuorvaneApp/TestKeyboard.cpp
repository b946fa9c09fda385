/*
 * Types into an X server as a keyboard would, through the XTEST extension. Text is split into
 * characters, each looked up in the server's own key map and sent as a press and a release, with
 * left Shift held round capitals.
 */
#include "TestKeyboard.hpp"

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <memory>

namespace qvn::testing {
namespace {

constexpr std::uint32_t kKeyShiftLeft = 0xffe1;

// The key whose unshifted symbol is `keysym`; 0 when the map has none.
xcb_keycode_t keycodeOf(xcb_connection_t* connection, std::uint32_t keysym) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Both ends count: keycodes 8 to 255 make 248 keys.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    const std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_keyboard_mapping_reply(connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count),
                                       nullptr),
        &std::free);
    if (!map) return 0;
    const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(map.get());
    for (int key = 0; key < count; ++key) {
        // The map is one flat array with keysyms_per_keycode entries per key, the unshifted one
        // first.
        if (symbols[key * map->keysyms_per_keycode] == keysym) return static_cast<xcb_keycode_t>(setup->min_keycode + key);
    }
    return 0;
}

void fake(xcb_connection_t* connection, std::uint8_t type, xcb_keycode_t key) {
    xcb_test_fake_input(connection, type, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
}

} // namespace

void pressKey(xcb_connection_t* connection, std::uint32_t keysym) {
    // 'A' is looked up as 'a' and sent with Shift.
    const bool upper = keysym < 0x80 && std::isupper(static_cast<int>(keysym)) != 0;
    const xcb_keycode_t key =
        keycodeOf(connection, upper ? static_cast<std::uint32_t>(std::tolower(static_cast<int>(keysym))) : keysym);
    ASSERT_NE(key, 0) << "no key for keysym " << keysym;
    const xcb_keycode_t shift = upper ? keycodeOf(connection, kKeyShiftLeft) : 0;
    if (shift != 0) fake(connection, XCB_KEY_PRESS, shift);
    fake(connection, XCB_KEY_PRESS, key);
    fake(connection, XCB_KEY_RELEASE, key);
    if (shift != 0) fake(connection, XCB_KEY_RELEASE, shift);
    xcb_flush(connection);
}

void typeText(xcb_connection_t* connection, std::string_view text) {
    // The cast keeps bytes from 0x80 up from turning into huge keysyms where char is signed.
    for (const char c : text) pressKey(connection, static_cast<unsigned char>(c));
}

} // namespace qvn::testing
