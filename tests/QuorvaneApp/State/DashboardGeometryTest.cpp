/*
 * Checks, with tables of frames, how the dashboard window is restored from the configuration and
 * how it is zoomed. Both functions take the outer frame together with the title bar's margins,
 * while the minimum size applies to the content inside. Restoring may answer with no frame at all;
 * zooming always gives one. Expected and actual frames are compared as text, so a failure prints
 * both readably.
 */
#include "QuorvaneApp/State/DashboardGeometry.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

// A title bar of 28 above the content, as a window manager might draw it.
constexpr FrameMargins kTitleBar{0, 28, 0, 0};
// With the title bar of 28, the smallest acceptable frame is 640 × 628.
constexpr ViewportSize kDashboardMinimumContent{640, 600};
constexpr WindowBounds kScreen{0, 0, 1280, 1000};
// Starts at x 1280, where kScreen ends, so a frame can lie across both.
constexpr WindowBounds kRightScreen{1280, 0, 1920, 1080};

// std::to_string prints six decimals, so halves such as 55.5 are compared exactly and smaller
// rounding noise drops out.
std::string describe(const std::optional<WindowBounds>& frame) {
    if (!frame) return "none";
    return std::to_string(frame->x) + "," + std::to_string(frame->y) + " " + std::to_string(frame->width) + "x" +
           std::to_string(frame->height);
}

// Everything else keeps its default, including restoreWindow, which has to be on for a frame to
// come back.
AppConfig savedAt(WindowBounds frame) {
    AppConfig config;
    config.windowBounds = frame;
    return config;
}

TEST(DashboardGeometry, RestoresTheSavedFrameOnTheFirstScreenItMeets) {
    struct Case {
        const char* name;
        WindowBounds saved;
        std::vector<WindowBounds> screens;
        std::optional<WindowBounds> restored;
    };
    // A frame is moved back only as far as needed: at x 900 and 700 wide it would end at 1600 on a
    // screen of 1280, so x becomes 580. One larger than the screen is cut to the screen's size.
    // The minimum is tested on the saved content: a height of 627 less 28 leaves 599, which is
    // refused. Merely touching a screen's edge is not meeting it.
    const std::vector<Case> cases{
        {"inside", {100, 80, 700, 650}, {kScreen}, WindowBounds{100, 80, 700, 650}},
        {"beyond the right edge", {900, 100, 700, 650}, {kScreen}, WindowBounds{580, 100, 700, 650}},
        {"above and left of the screen", {-50, -20, 700, 650}, {kScreen}, WindowBounds{0, 0, 700, 650}},
        {"wider than the screen", {-100, 50, 1500, 700}, {kScreen}, WindowBounds{0, 50, 1280, 700}},
        {"higher than the screen", {10, 500, 700, 1200}, {kScreen}, WindowBounds{10, 0, 700, 1000}},
        {"on the second screen", {1500, 100, 700, 650}, {kScreen, kRightScreen}, WindowBounds{1500, 100, 700, 650}},
        {"across two screens: the first in the list", {1000, 100, 700, 650}, {kScreen, kRightScreen},
         WindowBounds{580, 100, 700, 650}},
        {"on a screen left of and above the origin", {-100, 500, 700, 650}, {{-1920, -200, 1920, 1080}},
         WindowBounds{-700, 230, 700, 650}},
        {"on a screen no longer attached", {1500, 100, 700, 650}, {kScreen}, std::nullopt},
        {"touching the screen's edge only", {1280, 100, 700, 650}, {kScreen}, std::nullopt},
        {"no screen at all", {100, 80, 700, 650}, {}, std::nullopt},
        {"content just at the minimum", {0, 0, 640, 628}, {kScreen}, WindowBounds{0, 0, 640, 628}},
        {"content lower than the minimum", {0, 0, 700, 627}, {kScreen}, std::nullopt},
        {"content narrower than the minimum", {0, 0, 639, 700}, {kScreen}, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(restoredDashboardFrame(savedAt(c.saved), c.screens, kTitleBar, kDashboardMinimumContent)),
                  describe(c.restored))
            << c.name;
    }
}

TEST(DashboardGeometry, RestoresNothingWhenSwitchedOffOrNothingIsSaved) {
    // The same frame is restored in the "inside" case above, so here the switch alone explains the
    // missing result.
    AppConfig off = savedAt({100, 80, 700, 650});
    off.restoreWindow = false;
    EXPECT_EQ(restoredDashboardFrame(off, {kScreen}, kTitleBar, kDashboardMinimumContent), std::nullopt);
    EXPECT_EQ(restoredDashboardFrame(AppConfig{}, {kScreen}, kTitleBar, kDashboardMinimumContent), std::nullopt);
}

TEST(DashboardGeometry, ZoomScalesTheContentAroundTheCentreWithinTheScreen) {
    // The largest content on a 1440 × 900 screen: 1400 × 832 (the frame's
    // title bar and 40 on each side come off).
    constexpr WindowBounds kWide{0, 0, 1440, 900};
    struct Case {
        const char* name;
        WindowBounds frame;
        std::optional<WindowBounds> screen;
        double factor;
        WindowBounds zoomed;
    };
    // The centre stays put before the frame is fitted to the screen: 100 + 800 / 2 is 500, and 500
    // - 889 / 2 gives x 55.5. Near the edge, x would be 955.5 and is pulled back to 1440 - 889 =
    // 551. Where the minimum is larger than the screen, the far edges line up and the origin goes
    // negative: 600 - 640 = -40 and 500 - 628 = -128.
    const std::vector<Case> cases{
        // 800 × 600 content grows to 889 × 667, rounded half away from zero.
        {"grow", {100, 100, 800, 628}, kWide, DashboardZoom::in, {55.5, 66.5, 889, 695}},
        {"grow, then shrink back", {55.5, 66.5, 889, 695}, kWide, DashboardZoom::out, {100, 100, 800, 628}},
        {"grow stops at the screen less 40", {20, 10, 1300, 828}, kWide, DashboardZoom::in, {0, 0, 1400, 860}},
        {"no screen: 1440 × 900", {20, 10, 1300, 828}, std::nullopt, DashboardZoom::in, {0, 0, 1400, 860}},
        {"grow near the edge stays on the screen", {1000, 500, 800, 628}, kWide, DashboardZoom::in,
         {551, 205, 889, 695}},
        {"shrink stops at 640 × 600", {100, 100, 700, 650}, kWide, DashboardZoom::out, {130, 111, 640, 628}},
        {"shrink at the minimum", {100, 100, 640, 628}, kWide, DashboardZoom::out, {100, 100, 640, 628}},
        {"a screen smaller than the minimum keeps the minimum", {0, 0, 640, 628}, WindowBounds{0, 0, 600, 500},
         DashboardZoom::in, {-40, -128, 640, 628}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describe(zoomedDashboardFrame(c.frame, kTitleBar, kDashboardMinimumContent, c.screen, c.factor)),
                  describe(c.zoomed))
            << c.name;
    }
}

} // namespace
} // namespace qvn
