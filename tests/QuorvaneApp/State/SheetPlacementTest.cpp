/*
 * Checks where a sheet's content goes for a given parent window, frame margins and usable screen
 * area. The sheet is first centred on the window's content and then moved just far enough for its
 * frame to fit the screen. Each case calls the one pure function and compares the whole rectangle.
 */
#include "QuorvaneApp/State/SheetPlacement.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

// A 1280 × 1024 screen, whole where the window manager publishes no work
// area; sheets of 560 × 660 under a title bar of 20 and borders of 2.
TEST(SheetPlacement, CentresOnTheWindowAndKeepsTheWholeFrameOnTheScreen) {
    const WindowBounds wholeScreen{0, 0, 1280, 1024};
    const FrameMargins titled{2, 20, 2, 2};
    struct Case {
        std::string what;
        WindowBounds window;
        FrameMargins margins;
        WindowBounds screen;
        WindowBounds content;
    };
    // In the first row the centre is at 640, 512, so the content starts at 640 - 280 = 360 and 512
    // - 330 = 182. The low window would give y 632, but the bottom border allows at most 1024 - 2
    // - 660 = 362. When the frame is too tall to fit, the top edge wins.
    const std::vector<Case> cases{
        {"room around: centred on the window's content", {320, 212, 640, 600}, titled, wholeScreen,
         {360, 182, 560, 660}},
        {"a window tiled 500 high at the top: the title bar stays on the screen", {0, 20, 1280, 500}, titled,
         wholeScreen, {360, 20, 560, 660}},
        {"the same without a frame", {0, 20, 1280, 500}, FrameMargins{}, wholeScreen, {360, 0, 560, 660}},
        {"a window low on the screen: the bottom border stays on it", {0, 900, 1280, 124}, titled, wholeScreen,
         {360, 362, 560, 660}},
        {"a window at the left edge: the left border stays on it", {-300, 212, 400, 600}, titled, wholeScreen,
         {2, 182, 560, 660}},
        {"a work area below a top panel", {0, 30, 1280, 500}, titled, {0, 30, 1280, 994}, {360, 50, 560, 660}},
        {"a frame taller than the screen: its top on the screen", {0, 0, 1280, 500}, titled, {0, 0, 1280, 600},
         {360, 20, 560, 660}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sheetContentFrame(c.window, 560, 660, c.margins, c.screen), c.content) << c.what;
    }
}

} // namespace
} // namespace qvn
