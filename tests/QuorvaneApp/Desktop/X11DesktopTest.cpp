// The X11 desktop as the frost overlay and the workspace read it, on a real
// X server: windows of real test apps front-most first with their frames
// and owners, on plain Xvfb (the root's children) and under openbox (the
// client list, frame extents, active window and desktops).

#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "TestWindows.hpp"
#include "platform/Libproc.hpp"
#include "platform/Workspace.hpp"
#include "platform/WorkspaceState.hpp"
#include "support/PlatformFixture.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace qvn {
namespace {

using testing::TestWindowApp;
using testing::waitUntil;

struct Seen {
    std::optional<pid_t> owner;
    Rect bounds;
    std::int64_t number = 0;
    std::int64_t layer = 0;
};

double number(const platform::PropertyList& value) {
    if (const auto* integer = value.as<std::int64_t>()) return static_cast<double>(*integer);
    if (const auto* real = value.as<double>()) return *real;
    return -1;
}

// The entries of `windows`, in the order listed.
std::vector<Seen> seen(const X11Desktop& desktop, std::uint32_t options, const std::vector<xcb_window_t>& windows) {
    std::vector<Seen> result;
    for (const platform::PropertyList::Dictionary& entry : readWindowList(desktop, options)) {
        const auto id = static_cast<xcb_window_t>(number(entry.at(kWindowNumber)));
        if (std::find(windows.begin(), windows.end(), id) == windows.end()) continue;
        const auto& bounds = *entry.at(kWindowBounds).as<platform::PropertyList::Dictionary>();
        Seen window{std::nullopt,
                    {number(bounds.at("X")), number(bounds.at("Y")), number(bounds.at("Width")),
                     number(bounds.at("Height"))},
                    id,
                    static_cast<std::int64_t>(number(entry.at(kWindowLayer)))};
        if (entry.contains(kWindowOwnerPID)) window.owner = static_cast<pid_t>(number(entry.at(kWindowOwnerPID)));
        result.push_back(window);
    }
    return result;
}

bool stopped(pid_t pid) {
    platform::BsdShortInfo info{};
    return platform::proc_pidinfo(pid, platform::PROC_PIDT_SHORTBSDINFO, 0, &info, sizeof info) == sizeof info &&
           info.pbsi_status == platform::kRunStateStopped;
}

std::vector<std::int64_t> order(const std::vector<Seen>& windows) {
    std::vector<std::int64_t> numbers;
    for (const Seen& window : windows) numbers.push_back(window.number);
    return numbers;
}

std::vector<xcb_window_t> all(const TestWindowApp& a, const TestWindowApp& b) {
    std::vector<xcb_window_t> windows = a.windows();
    windows.insert(windows.end(), b.windows().begin(), b.windows().end());
    return windows;
}

class X11DesktopX11 : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        desktop_ = X11Desktop::connect();
        ASSERT_NE(desktop_, nullptr) << "no X server";
    }

    void raise(xcb_window_t window) const {
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(desktop_->connection(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(desktop_->connection());
    }

    std::shared_ptr<X11Desktop> desktop_;
};

TEST_F(X11DesktopX11, ListsTestAppWindowsFrontMostFirstWithFramesAndOwnersAlsoWhileFrozen) {
    const TestWindowApp a(home(), {"100,100,400,300,cc3333", "300,200,420,320,33cc33"});
    // Without _NET_WM_PID the server still knows whose windows they are.
    const TestWindowApp b(home(), {"600,400,300,200,3333cc"}, false);
    const std::vector<xcb_window_t> windows = all(a, b);

    const std::vector<Seen> listed = seen(*desktop_, kWindowListOnScreenOnly, windows);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(order(listed), (std::vector<std::int64_t>{b.windows()[0], a.windows()[1], a.windows()[0]}));
    EXPECT_EQ(listed[0].owner, b.pid());
    EXPECT_EQ(listed[1].owner, a.pid());
    EXPECT_EQ(listed[2].owner, a.pid());
    EXPECT_EQ(listed[0].bounds, (Rect{600, 400, 300, 200}));
    EXPECT_EQ(listed[1].bounds, (Rect{300, 200, 420, 320}));
    EXPECT_EQ(listed[2].bounds, (Rect{100, 100, 400, 300}));
    EXPECT_EQ(listed[0].layer, 0);

    // A stopped client answers nothing; the server answers for it.
    ASSERT_EQ(::kill(a.pid(), SIGSTOP), 0);
    ASSERT_TRUE(waitUntil([&] { return stopped(a.pid()); }));
    const std::vector<Seen> frozen = seen(*desktop_, kWindowListOnScreenOnly, windows);
    EXPECT_EQ(order(frozen), order(listed));
    EXPECT_EQ(frozen[2].owner, a.pid());
    ::kill(a.pid(), SIGCONT);

    raise(a.windows()[0]);
    EXPECT_TRUE(waitUntil([&] {
        return order(seen(*desktop_, kWindowListOnScreenOnly, windows)) ==
               std::vector<std::int64_t>{a.windows()[0], b.windows()[0], a.windows()[1]};
    }));
}

// A window raised, lowered, mapped or unmapped changes what the ice must
// cover; a move does not, nor does anything this process does to its own
// windows (the ice raising itself again).
TEST_F(X11DesktopX11, ReportsRestacksOfOtherClientsWindowsOnlyOncePerBatch) {
    const TestWindowApp a(home(), {"100,100,400,300,cc3333", "300,200,400,300,33cc33"});
    xcb_connection_t* c = desktop_->connection();
    const xcb_window_t own = xcb_generate_id(c);
    xcb_create_window(c, XCB_COPY_FROM_PARENT, own, desktop_->root(), 0, 0, 200, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    int reports = 0;
    const FrostObserver observer = desktop_->observeStackChange([&] { ++reports; });
    // The server has sent the events of every request made so far once it
    // answers a later one.
    const auto reportsNow = [&] {
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        desktop_->dispatchEvents();
        return std::exchange(reports, 0);
    };
    raise(a.windows()[0]);
    raise(a.windows()[1]);
    EXPECT_EQ(reportsNow(), 1);

    const std::uint32_t place[] = {150, 120};
    xcb_configure_window(c, a.windows()[1], XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    raise(a.windows()[1]);
    xcb_map_window(c, own);
    raise(own);
    xcb_unmap_window(c, own);
    EXPECT_EQ(reportsNow(), 0) << "a move, a raise of the top window, our own window";

    const std::uint32_t below = XCB_STACK_MODE_BELOW;
    xcb_configure_window(c, a.windows()[1], XCB_CONFIG_WINDOW_STACK_MODE, &below);
    EXPECT_EQ(reportsNow(), 1) << "lowered";
    xcb_unmap_window(c, a.windows()[0]);
    EXPECT_EQ(reportsNow(), 1) << "unmapped";
    xcb_map_window(c, a.windows()[0]);
    EXPECT_EQ(reportsNow(), 1) << "mapped";
    xcb_destroy_window(c, own);
}

// The requests sent on `connection` so far, this one included; its answer
// brings along every event the server sent before it.
unsigned int requestsSent(xcb_connection_t* connection) {
    const xcb_get_input_focus_cookie_t cookie = xcb_get_input_focus(connection);
    std::free(xcb_get_input_focus_reply(connection, cookie, nullptr));
    return cookie.sequence;
}

// What the list read is kept until the server tells of a change: with
// nothing changed it is read again without a request, after a restack
// with a question about the order alone, and after a move every window is
// asked about again. Its version changes with what the server tells, not
// with a read.
TEST_F(X11DesktopX11, TheListIsReadAgainOnlyAsFarAsTheServerToldOfAChange) {
    const TestWindowApp a(home(), {"100,100,400,300,cc3333", "300,200,420,320,33cc33"});
    xcb_connection_t* c = desktop_->connection();
    ASSERT_EQ(seen(*desktop_, kWindowListOnScreenOnly, a.windows()).size(), 2u);
    const auto requestsOfARead = [&] {
        const unsigned int before = requestsSent(c);
        std::vector<Seen> listed = seen(*desktop_, kWindowListOnScreenOnly, a.windows());
        return std::pair(requestsSent(c) - before - 1, std::move(listed));
    };
    const std::optional<std::uint64_t> quiet = desktop_->version();
    ASSERT_TRUE(quiet);
    EXPECT_EQ(requestsOfARead().first, 0u) << "nothing changed";
    EXPECT_EQ(desktop_->version(), quiet);

    raise(a.windows()[0]);
    requestsSent(c);
    const std::optional<std::uint64_t> restacked = desktop_->version();
    EXPECT_NE(restacked, quiet);
    const auto [afterRaise, raised] = requestsOfARead();
    EXPECT_EQ(desktop_->version(), restacked) << "a read changes nothing";
    EXPECT_EQ(order(raised), (std::vector<std::int64_t>{a.windows()[0], a.windows()[1]}));
    EXPECT_LE(afterRaise, 2u) << "the order alone";

    const std::array<std::uint32_t, 2> place{150, 120};
    xcb_configure_window(c, a.windows()[0], XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place.data());
    xcb_flush(c);
    const auto [afterMove, moved] = requestsOfARead();
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_EQ(moved[0].bounds, (Rect{150, 120, 400, 300}));
    EXPECT_GE(afterMove, 2u * 10) << "every window asked about again";
}

TEST_F(X11DesktopX11, AnUnmappedWindowIsListedOnlyWhenEveryWindowIsAskedFor) {
    const TestWindowApp a(home(), {"100,100,400,300,cc3333", "300,200,400,300,33cc33"});
    xcb_unmap_window(desktop_->connection(), a.windows()[1]);
    xcb_flush(desktop_->connection());

    EXPECT_TRUE(waitUntil(
        [&] { return order(seen(*desktop_, kWindowListOnScreenOnly, a.windows())) == std::vector<std::int64_t>{a.windows()[0]}; }));
    EXPECT_EQ(order(seen(*desktop_, kWindowListAll, a.windows())),
              (std::vector<std::int64_t>{a.windows()[1], a.windows()[0]}));
}

TEST_F(X11DesktopX11, AWindowGoneBetweenTwoStagesIsDroppedWithoutAnError) {
    const TestWindowApp a(home(), {"100,100,400,300,cc3333"});
    xcb_connection_t* connection = desktop_->connection();
    const xcb_window_t gone = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, gone, desktop_->root(), 0, 0, 200, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_destroy_window(connection, gone);
    xcb_flush(connection);

    const std::optional<platform::PropertyList> list =
        desktop_->describe({gone, a.windows()[0]}, kWindowListAll);
    ASSERT_TRUE(list.has_value());
    const auto& entries = *list->as<platform::PropertyList::Array>();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(number(entries[0].as<platform::PropertyList::Dictionary>()->at(kWindowNumber)), a.windows()[0]);
    // The connection is still good for the next read.
    EXPECT_EQ(seen(*desktop_, kWindowListAll, a.windows()).size(), 1u);
}

TEST_F(X11DesktopX11, EveryDesktopIsSetOnAWindowAndNoCompositorRunsOnPlainXvfb) {
    const TestWindowApp a(home(), {"100,100,400,300,cc3333"});
    desktop_->showOnEveryDesktop(a.windows()[0]);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        desktop_->connection(),
        xcb_get_property(desktop_->connection(), 0, a.windows()[0],
                         testing::internAtom(desktop_->connection(), "_NET_WM_DESKTOP"), XCB_ATOM_CARDINAL, 0, 1),
        nullptr);
    ASSERT_NE(reply, nullptr);
    ASSERT_EQ(xcb_get_property_value_length(reply), 4);
    EXPECT_EQ(*static_cast<std::uint32_t*>(xcb_get_property_value(reply)), 0xFFFFFFFFu);
    std::free(reply);
    EXPECT_FALSE(desktop_->compositing());
}

// What fluxbox does with a window it takes in, played on a bare server:
// the window is put in a frame and mapped, its extents set, and only then
// is the frame mapped.
TEST_F(X11DesktopX11, AWindowMappedInAFrameNotShownYetHasThatFrame) {
    xcb_connection_t* connection = desktop_->connection();
    const auto setProperty = [&](xcb_window_t window, const char* name, xcb_atom_t type,
                                 const std::vector<std::uint32_t>& values) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, testing::internAtom(connection, name), type,
                            32, static_cast<std::uint32_t>(values.size()), values.data());
    };
    const auto newWindow = [&](xcb_window_t parent, std::int16_t x, std::int16_t y) {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, parent, x, y, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        return window;
    };
    const xcb_window_t check = newWindow(desktop_->root(), -10, -10);
    setProperty(check, "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
    setProperty(desktop_->root(), "_NET_SUPPORTING_WM_CHECK", XCB_ATOM_WINDOW, {check});
    setProperty(desktop_->root(), "_NET_SUPPORTED", XCB_ATOM_ATOM,
                {testing::internAtom(connection, "_NET_FRAME_EXTENTS")});
    const xcb_window_t frame = newWindow(desktop_->root(), 99, 80);
    const xcb_window_t window = newWindow(desktop_->root(), 100, 100);
    std::vector<std::optional<FrameMargins>> readings;
    const FrostObserver observer =
        desktop_->observeFrameExtents(window, [&] { readings.push_back(desktop_->frameExtents(window)); });

    xcb_reparent_window(connection, window, frame, 1, 20);
    xcb_map_window(connection, window);
    setProperty(window, "_NET_FRAME_EXTENTS", XCB_ATOM_CARDINAL, {1, 1, 20, 4});
    xcb_flush(connection);
    EXPECT_TRUE(waitUntil([&] {
        desktop_->dispatchEvents();
        return readings.size() == 2;
    }));
    // The map and the extents each tell; both are read once they are done.
    const std::optional<FrameMargins> framed = FrameMargins{1, 20, 1, 4};
    EXPECT_EQ(readings, (std::vector<std::optional<FrameMargins>>{framed, framed}));

    xcb_unmap_window(connection, window);
    EXPECT_EQ(desktop_->frameExtents(window), std::nullopt) << "let go";
    xcb_delete_property(connection, desktop_->root(), testing::internAtom(connection, "_NET_SUPPORTED"));
    xcb_delete_property(connection, desktop_->root(), testing::internAtom(connection, "_NET_SUPPORTING_WM_CHECK"));
    for (const xcb_window_t made : {window, frame, check}) xcb_destroy_window(connection, made);
    xcb_flush(connection);
}

// What i3 does, played on a bare server: it names no extents, and draws
// the title bar in the window it puts the client in.
TEST_F(X11DesktopX11, WithoutExtentsTheFrameIsTheWindowItWasPutIn) {
    xcb_connection_t* connection = desktop_->connection();
    const auto newWindow = [&](xcb_window_t parent, std::int16_t x, std::int16_t y, std::uint16_t width,
                               std::uint16_t height) {
        const xcb_window_t window = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, parent, x, y, width, height, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        return window;
    };
    const xcb_window_t window = newWindow(desktop_->root(), 100, 100, 300, 200);
    EXPECT_EQ(desktop_->drawnFrame(window), std::nullopt) << "unmapped";
    xcb_map_window(connection, window);
    xcb_flush(connection);
    EXPECT_EQ(desktop_->drawnFrame(window), FrameMargins{}) << "on the root itself";

    const xcb_window_t frame = newWindow(desktop_->root(), 99, 80, 302, 224);
    xcb_map_window(connection, frame);
    xcb_reparent_window(connection, window, frame, 1, 20);
    xcb_map_window(connection, window);
    xcb_flush(connection);
    EXPECT_EQ(desktop_->drawnFrame(window), (FrameMargins{1, 20, 1, 4}));
    for (const xcb_window_t made : {window, frame}) xcb_destroy_window(connection, made);
    xcb_flush(connection);
}

// A window manager slow to read of a withdrawal may name the withdrawn
// window active a moment longer: that late news neither brings its hidden
// app to the front nor shows it again.
TEST_F(X11DesktopX11, AnActiveWindowItsClientHasWithdrawnLeavesItsAppAway) {
    const TestWindowApp a(home(), {"100,100,400,300,cc3333"});
    const TestWindowApp b(home(), {"600,300,300,200,3333cc"});
    xcb_connection_t* connection = desktop_->connection();
    const platform::WorkspaceState state = platform::WorkspaceState::current();
    state.setHidden(a.pid(), true);
    xcb_unmap_window(connection, a.windows()[0]);
    desktop_->followActiveWindow();
    const auto nameActive = [&](xcb_window_t window) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, desktop_->root(),
                            testing::internAtom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
        xcb_flush(connection);
    };

    nameActive(a.windows()[0]);
    // Once the server answers, the change has come in.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    desktop_->dispatchEvents();
    EXPECT_TRUE(state.isHidden(a.pid()));
    EXPECT_NE(state.frontmost(), a.pid());
    EXPECT_EQ(desktop_->activeApp(), std::nullopt);
    nameActive(b.windows()[0]);
    ASSERT_TRUE(waitUntil([&] {
        desktop_->dispatchEvents();
        return state.frontmost() == b.pid();
    })) << "a window still shown is news";
    EXPECT_TRUE(state.isHidden(a.pid()));
}

// A window manager may name a window active before it maps it (i3 does):
// the activation counts once the window maps, so a hidden app brought
// back that way is in front and shown, and the shield hears of it.
TEST_F(X11DesktopX11, AWindowNamedActiveBeforeItMapsBringsItsAppToTheFrontOnceItMaps) {
    const TestWindowApp a(home(), {"100,100,400,300,cc3333"});
    xcb_connection_t* connection = desktop_->connection();
    const platform::WorkspaceState state = platform::WorkspaceState::current();
    state.setHidden(a.pid(), true);
    xcb_unmap_window(connection, a.windows()[0]);
    desktop_->followActiveWindow();
    const xcb_window_t window = a.windows()[0];
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, desktop_->root(),
                        testing::internAtom(connection, "_NET_ACTIVE_WINDOW"), XCB_ATOM_WINDOW, 32, 1, &window);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    desktop_->dispatchEvents();
    ASSERT_TRUE(state.isHidden(a.pid())) << "an unmapped window counted as shown";

    xcb_map_window(connection, window);
    xcb_flush(connection);
    EXPECT_TRUE(waitUntil([&] {
        desktop_->dispatchEvents();
        return state.frontmost() == a.pid() && !state.isHidden(a.pid());
    })) << "frontmost " << state.frontmost().value_or(0) << ", hidden " << state.isHidden(a.pid());
    EXPECT_EQ(desktop_->activeApp(), a.pid());
}

class X11DesktopOpenboxX11 : public testing::WithOpenbox<X11DesktopX11> {
protected:
    void activate(xcb_window_t window) const {
        testing::sendRootMessage(desktop_->connection(), desktop_->root(), window, "_NET_ACTIVE_WINDOW", 2);
    }
};

TEST_F(X11DesktopOpenboxX11, ListsClientsFrontMostFirstWithTheirFrames) {
    const TestWindowApp a(home(), {"100,100,400,300,cc3333"});
    const TestWindowApp b(home(), {"600,300,300,200,3333cc"});
    const std::vector<xcb_window_t> windows = all(a, b);

    // The frame comes once openbox has framed the window.
    ASSERT_TRUE(waitUntil([&] {
        const std::vector<Seen> listed = seen(*desktop_, kWindowListOnScreenOnly, windows);
        return listed.size() == 2 && listed[0].bounds.height > 200 && listed[1].bounds.height > 300;
    }));
    activate(a.windows()[0]);
    ASSERT_TRUE(waitUntil([&] {
        return order(seen(*desktop_, kWindowListOnScreenOnly, windows)) ==
               std::vector<std::int64_t>{a.windows()[0], b.windows()[0]};
    }));
    const std::vector<Seen> listed = seen(*desktop_, kWindowListOnScreenOnly, windows);
    EXPECT_EQ(listed[0].owner, a.pid());
    EXPECT_EQ(listed[1].owner, b.pid());
    // The title bar and the borders belong to the window.
    const Rect frame = listed[0].bounds;
    EXPECT_GT(frame.height, 300);
    EXPECT_GE(frame.width, 400);
    EXPECT_LE(frame.x, 100);
    EXPECT_LE(frame.y, 100);
    EXPECT_GE(frame.x + frame.width, 500);
    EXPECT_GE(frame.y + frame.height, 400);
}

TEST_F(X11DesktopOpenboxX11, TheActiveWindowsAppBecomesFrontmostWithOneActivationEach) {
    const TestWindowApp a(home(), {"100,100,400,300,cc3333"});
    const TestWindowApp b(home(), {"600,300,300,200,3333cc"});
    activate(b.windows()[0]);
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == b.windows()[0]; }));
    desktop_->dispatchEvents();

    std::mutex lock;
    std::vector<pid_t> activations;
    const platform::Workspace workspace;
    const auto observation = workspace.observe(
        platform::WorkspaceEvent::activated, [](std::function<void()> job) { job(); },
        [&](const platform::RunningApplication& app) {
            const std::lock_guard guard(lock);
            activations.push_back(app.processIdentifier);
        });
    const auto activated = [&](std::vector<pid_t> expected) {
        return waitUntil([&] {
            desktop_->dispatchEvents();
            const std::lock_guard guard(lock);
            return activations == expected;
        });
    };
    desktop_->followActiveWindow();

    // The last turn comes back to a window whose app was found before.
    std::vector<pid_t> expected;
    for (const TestWindowApp* app : {&a, &b, &a}) {
        activate(app->windows()[0]);
        expected.push_back(app->pid());
        EXPECT_TRUE(activated(expected));
        EXPECT_EQ(platform::WorkspaceState::current().frontmost(), app->pid());
        EXPECT_EQ(desktop_->activeApp(), app->pid());
    }
}

TEST_F(X11DesktopOpenboxX11, ADesktopSwitchIsReportedAndTakesTheOtherDesktopsWindowsOffScreen) {
    const TestWindowApp a(home(), {"100,100,400,300,cc3333"});
    ASSERT_TRUE(waitUntil([&] { return seen(*desktop_, kWindowListOnScreenOnly, a.windows()).size() == 1; }));
    desktop_->dispatchEvents();
    int changes = 0;
    const FrostObserver observer = desktop_->observeSpaceChange([&] { ++changes; });

    testing::sendRootMessage(desktop_->connection(), desktop_->root(), desktop_->root(), "_NET_CURRENT_DESKTOP", 1);
    EXPECT_TRUE(waitUntil([&] {
        desktop_->dispatchEvents();
        return changes == 1;
    }));
    EXPECT_TRUE(seen(*desktop_, kWindowListOnScreenOnly, a.windows()).empty());
    EXPECT_EQ(seen(*desktop_, kWindowListAll, a.windows()).size(), 1u);
}

} // namespace
} // namespace qvn
