// What of a window list read earlier each of the server's notifications
// makes out of date, played without a server: a window going up or down
// the stack costs a new read of the order alone.

#include "QuorvaneApp/Desktop/WindowListChanges.hpp"
#include "Desktop/RootEvents.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace qvn {
namespace {

constexpr xcb_atom_t kStackingList = 300;
constexpr xcb_atom_t kCurrentDesktop = 301;
constexpr xcb_atom_t kActiveWindow = 302;
// A window manager's frame at the root, a window of ours whose properties
// this connection watches, and a window inside a frame.
constexpr xcb_window_t kFramed = 40;
constexpr xcb_window_t kWatched = 41;
constexpr xcb_window_t kInsideFrame = 42;

using Stale = WindowListChanges::Stale;

Stale orderOnly() {
    Stale stale;
    stale.order = true;
    return stale;
}

Stale everything(bool desktop = false) {
    Stale stale;
    stale.order = !desktop;
    stale.desktop = desktop;
    stale.everyWindow = true;
    return stale;
}

Stale oneWindow(xcb_window_t window) {
    Stale stale;
    stale.window = window;
    return stale;
}

xcb_generic_event_t insideFrame(xcb_generic_event_t event) {
    reinterpret_cast<xcb_configure_notify_event_t&>(event).event = kFramed;
    return event;
}

struct Told {
    xcb_generic_event_t event;
    Stale stale;
    const char* what;
};

TEST(WindowListChanges, ARestackStalesTheOrderAloneAndAnyOtherChangeOfTheRootsChildrenEveryWindow) {
    WindowListChanges changes(testing::kRoot, kStackingList, kCurrentDesktop);
    const std::vector<Told> told{
        {testing::configured(kFramed, 0, 10, 10, 400), everything(), "first news of the frame"},
        {testing::configured(kFramed, 50, 10, 10, 400), orderOnly(), "raised where it stands"},
        {testing::configured(kFramed, 60, 10, 10, 400), orderOnly(), "and again"},
        {testing::configured(kFramed, 60, 30, 10, 400), everything(), "moved"},
        {testing::configured(kFramed, 60, 30, 10, 500), everything(), "resized"},
        {insideFrame(testing::configured(kInsideFrame, 0, 5, 20, 400)), Stale{}, "inside its frame"},
        {testing::propertyChanged(testing::kRoot, kStackingList), orderOnly(), "the stacking list"},
        {testing::propertyChanged(testing::kRoot, kActiveWindow), Stale{}, "the active window"},
        {testing::propertyChanged(testing::kRoot, kCurrentDesktop), everything(true), "another desktop"},
        {testing::propertyChanged(kWatched, kActiveWindow), oneWindow(kWatched), "a watched window's property"},
        {testing::created(kWatched, 5, 5, 300), orderOnly(), "created, unmapped"},
        {testing::configured(kWatched, kFramed, 5, 5, 300), orderOnly(), "raised where it was made"},
        {testing::circulated(kFramed, XCB_PLACE_ON_TOP), orderOnly(), "circulated"},
        {testing::unmapped(kFramed), everything(), "unmapped"},
        {testing::reparented(kInsideFrame, kFramed), everything(), "framed"},
    };
    for (const Told& each : told) EXPECT_EQ(changes.stale(each.event), each.stale) << each.what;
}

} // namespace
} // namespace qvn
