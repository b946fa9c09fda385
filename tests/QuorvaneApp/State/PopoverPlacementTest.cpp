/*
 * Checks where popoverFrame puts a 340-wide popover for a given item, height and screen. The cases
 * show it centred on the item, placed below if it fits and above if not, then moved to stay on the
 * screen.
 */
#include "QuorvaneApp/State/PopoverPlacement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

// A 1280 × 1024 screen; a taskbar at the bottom leaves 1280 × 1000 of it.
TEST(PopoverPlacement, OpensUnderTheItemOrAboveItWhenThereIsNoRoomAndStaysOnTheScreen) {
    const WindowBounds wholeScreen{0, 0, 1280, 1024};
    const WindowBounds aboveTaskbar{0, 0, 1280, 1000};
    struct Case {
        std::string what;
        WindowBounds item;
        double height;
        WindowBounds screen;
        WindowBounds frame;
    };
    // Tray case: centred at 1110 - 170 = 940; above the icon would start at 1002 - 433 = 569 and
    // end at 1002, past the usable 1000, so it moves up to 567. When the height exceeds the
    // screen, the top edge wins.
    const std::vector<Case> cases{
        {"strip at the top right: under it, moved in from the right edge", {1220, 0, 60, 24}, 433, wholeScreen,
         {940, 24, 340, 433}},
        {"tray in a bottom taskbar: above the icon", {1100, 1002, 20, 20}, 433, aboveTaskbar, {940, 567, 340, 433}},
        {"icon low on the visible screen: above it", {600, 700, 20, 20}, 433, wholeScreen, {440, 267, 340, 433}},
        {"icon at the left edge: moved in from the left", {0, 100, 20, 20}, 433, wholeScreen, {0, 120, 340, 433}},
        {"no room either side, more above: kept on the screen", {600, 560, 20, 20}, 700, wholeScreen,
         {440, 0, 340, 700}},
        {"no room either side, more below: kept on the screen", {600, 300, 20, 20}, 800, wholeScreen,
         {440, 224, 340, 800}},
        {"taller than the screen: from its top", {600, 300, 20, 20}, 1100, wholeScreen, {440, 0, 340, 1100}},
        {"a second screen to the right", {2500, 0, 60, 24}, 433, {1280, 0, 1280, 1024}, {2220, 24, 340, 433}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(popoverFrame(c.item, 340, c.height, c.screen), c.frame) << c.what;
    }
}

} // namespace
} // namespace qvn
