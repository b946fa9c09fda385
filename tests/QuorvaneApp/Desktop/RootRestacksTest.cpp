// The root's stacking order as the server's notifications tell it, without
// a server: each case plays notifications and says which ones restacked
// another client's window.

#include "QuorvaneApp/Desktop/RootRestacks.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace qvn {
namespace {

constexpr xcb_window_t kRoot = 1;
// The frozen app's frame, two windows of ours over it (the ice and the
// pill) and another client's window.
constexpr xcb_window_t kFrame = 10;
constexpr xcb_window_t kIce = 20;
constexpr xcb_window_t kPill = 21;
constexpr xcb_window_t kOther = 30;

// Events of every kind arrive as 32 bytes in a generic event's room.
template <class Event>
xcb_generic_event_t generic(const Event& event) {
    static_assert(sizeof(Event) <= sizeof(xcb_generic_event_t));
    xcb_generic_event_t any{};
    std::memcpy(&any, &event, sizeof event);
    return any;
}

xcb_generic_event_t configured(xcb_window_t window, xcb_window_t above) {
    xcb_configure_notify_event_t event{};
    event.response_type = XCB_CONFIGURE_NOTIFY;
    event.event = kRoot;
    event.window = window;
    event.above_sibling = above;
    return generic(event);
}

xcb_generic_event_t created(xcb_window_t window) {
    xcb_create_notify_event_t event{};
    event.response_type = XCB_CREATE_NOTIFY;
    event.parent = kRoot;
    event.window = window;
    return generic(event);
}

xcb_generic_event_t circulated(xcb_window_t window, std::uint8_t place) {
    xcb_circulate_notify_event_t event{};
    event.response_type = XCB_CIRCULATE_NOTIFY;
    event.event = kRoot;
    event.window = window;
    event.place = place;
    return generic(event);
}

xcb_generic_event_t reparented(xcb_window_t window, xcb_window_t parent) {
    xcb_reparent_notify_event_t event{};
    event.response_type = XCB_REPARENT_NOTIFY;
    event.event = kRoot;
    event.window = window;
    event.parent = parent;
    return generic(event);
}

struct Step {
    xcb_generic_event_t event;
    bool restacks;
    const char* what;
};

struct Case {
    std::string name;
    std::vector<xcb_window_t> bottomToTop;
    std::vector<Step> steps;
};

class RootRestacksTest : public ::testing::TestWithParam<Case> {};

TEST_P(RootRestacksTest, TellsWhichNotificationsRestackAnotherClientsWindow) {
    const std::set<xcb_window_t> ours{kIce, kPill};
    RootRestacks restacks(kRoot, GetParam().bottomToTop, [&](xcb_window_t window) { return ours.contains(window); });
    for (const Step& step : GetParam().steps) {
        EXPECT_EQ(restacks.restacks(step.event, true), step.restacks) << step.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RootRestacksTest,
    ::testing::Values(
        // Each raise of the frame is news, although the frame ends above the
        // same sibling each time: the ice moved above it in between.
        Case{"FrameRaisedAgainAboveTheSameSibling",
             {kOther, kFrame, kIce, kPill},
             {{configured(kFrame, kPill), true, "frame raised"},
              {configured(kIce, kFrame), false, "our ice back above it"},
              {configured(kPill, kIce), false, "our pill above the ice"},
              {configured(kFrame, kPill), true, "frame raised again"}}},
        Case{"MoveOrResizeKeepsTheSibling",
             {kOther, kFrame},
             {{configured(kFrame, kOther), false, "frame moved where it stands"},
              {configured(kOther, XCB_WINDOW_NONE), false, "other resized at the bottom"},
              {configured(kOther, kFrame), true, "other raised over the frame"}}},
        Case{"AWindowNotSeenCountsAsRestacked",
             {},
             {{configured(kOther, XCB_WINDOW_NONE), true, "first news of it"},
              {configured(kOther, XCB_WINDOW_NONE), false, "the same place again"}}},
        // A new window is on top: the frame moved above it is raised.
        Case{"CreatedWindowsStartOnTop",
             {kOther, kFrame},
             {{created(kIce), false, "ours created"},
              {configured(kFrame, kIce), true, "frame raised above it"},
              {configured(kFrame, kIce), false, "and left there"}}},
        Case{"Circulated",
             {kFrame, kOther},
             {{circulated(kFrame, XCB_PLACE_ON_TOP), true, "frame to the top"},
              {configured(kFrame, kOther), false, "told again where it is"},
              {circulated(kIce, XCB_PLACE_ON_TOP), false, "ours are never news"}}},
        // Framing takes a window off the root; given back, it is on top.
        Case{"ReparentedAwayAndBack",
             {kOther, kFrame},
             {{reparented(kOther, kFrame), false, "framed"},
              {configured(kFrame, XCB_WINDOW_NONE), false, "frame alone at the bottom"},
              {reparented(kOther, kRoot), false, "back on the root"},
              {configured(kOther, kFrame), false, "on top of the frame, where it went"}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

TEST(RootRestacks, AsksWhoseAWindowIsOnlyWhileWatchedAndOncePerWindow) {
    int asked = 0;
    RootRestacks restacks(kRoot, {kOther, kFrame}, [&](xcb_window_t) {
        ++asked;
        return false;
    });
    EXPECT_FALSE(restacks.restacks(configured(kOther, kFrame), false));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(restacks.restacks(configured(kFrame, kOther), true));
    EXPECT_TRUE(restacks.restacks(configured(kOther, kFrame), true));
    EXPECT_TRUE(restacks.restacks(configured(kFrame, kOther), true));
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace qvn
