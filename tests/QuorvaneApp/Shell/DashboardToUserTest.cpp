// The dashboard, left open on a desktop the user has gone away from, comes
// to the desktop the user is on and takes the keyboard, whichever way it is
// asked for: the status menu's Open Dashboard…, the popover's, ui.open and
// app.reopen over the control socket; app.reopen answers only once the
// window manager has done it. Read from the X server, under real window
// managers (openbox, i3, xfwm4), each with an X server of its own.

#include "Shell/AppOnX11Fixture.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "TestWindows.hpp"
#include "support/ControlSocketClient.hpp"

#include <QWidget>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <thread>

namespace qvn {
namespace {

using testing::WindowManagerKind;

class DashboardToUser : public testing::AppOnX11Fixture {
protected:
    virtual bool tiles() const = 0;
    virtual bool i3Command(const std::string& command) const = 0;

    void expectTheDashboardComesToTheUserEachWay();

    xcb_connection_t* connection() const { return desktop_->connection(); }
    xcb_window_t dashboard() { return static_cast<xcb_window_t>(delegate->dashboard()->winId()); }
    std::uint32_t rootCardinal(const char* name) const {
        return testing::cardinalProperty(connection(), desktop_->root(), name);
    }
    std::uint32_t desktopOf(xcb_window_t window) const {
        return testing::cardinalProperty(connection(), window, "_NET_WM_DESKTOP");
    }
    bool viewable(xcb_window_t window) const {
        const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(
            connection(), xcb_get_window_attributes(connection(), window), xcb_get_window_attributes_reply);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    bool inFrontOfUser(xcb_window_t window) const {
        const std::uint32_t desktop = desktopOf(window);
        return viewable(window) && (desktop == xcb::kEveryDesktop || desktop == rootCardinal("_NET_CURRENT_DESKTOP")) &&
               rootCardinal("_NET_ACTIVE_WINDOW") == window;
    }
    std::string seen(xcb_window_t window) const {
        return "on screen " + std::to_string(viewable(window)) + ", on desktop " + std::to_string(desktopOf(window)) +
               " of current " + std::to_string(rootCardinal("_NET_CURRENT_DESKTOP")) + ", active " +
               std::to_string(rootCardinal("_NET_ACTIVE_WINDOW")) + " (dashboard " + std::to_string(window) + ")";
    }

    // The user goes to another desktop, as a pager or i3's keys take them;
    // the dashboard stays behind, out of sight.
    void goAwayFrom(xcb_window_t window, int round) {
        if (tiles()) {
            ASSERT_TRUE(i3Command("workspace away" + std::to_string(round)));
        } else {
            const std::uint32_t other = (desktopOf(window) + 1) % rootCardinal("_NET_NUMBER_OF_DESKTOPS");
            testing::sendRootMessage(connection(), desktop_->root(), desktop_->root(), "_NET_CURRENT_DESKTOP", other,
                                     XCB_CURRENT_TIME);
        }
        ASSERT_TRUE(turnUntil([&] { return !viewable(window); })) << "round " << round << ": " << seen(window);
    }

    // The reply to one request line, while the app's loops turn.
    nlohmann::json ask(const nlohmann::json& request) {
        std::atomic<bool> done{false};
        std::optional<std::string> reply;
        std::thread client([&] {
            reply = testing::controlExchange(delegate->controlSocketPath().string(), request.dump() + "\n", false);
            done = true;
        });
        const bool answered = turnUntil([&] { return done.load(); });
        client.join();
        EXPECT_TRUE(answered && reply) << request.dump();
        return reply ? nlohmann::json::parse(*reply) : nlohmann::json();
    }
};

void DashboardToUser::expectTheDashboardComesToTheUserEachWay() {
    launch();
    ASSERT_NE(delegate->dashboard(), nullptr);
    ASSERT_TRUE(turnUntil([&] { return inFrontOfUser(dashboard()); })) << "at launch: " << seen(dashboard());
    const struct {
        const char* name;
        std::function<void()> open;
    } ways[] = {
        {"the status menu's Open Dashboard", [&] { delegate->showDashboard(); }},
        {"the popover's Open Dashboard", [&] { delegate->state().context().shell().openDashboard(); }},
        {"ui.open",
         [&] {
             const nlohmann::json reply = ask({{"id", "u"}, {"command", "ui.open"}, {"args", {{"tab", "Focus"}}}});
             EXPECT_EQ(reply["result"], (nlohmann::json{{"tab", "Focus"}})) << reply.dump();
         }},
        {"app.reopen",
         [&] {
             const nlohmann::json reply = ask({{"id", "r"}, {"command", "app.reopen"}, {"args", {{"within_ms", 10000}}}});
             EXPECT_EQ(reply["result"], (nlohmann::json{{"shown", true}})) << reply.dump();
             // Said only once it was so.
             EXPECT_TRUE(inFrontOfUser(dashboard())) << seen(dashboard());
         }},
    };
    int round = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        for (int time = 1; time <= 3; ++time) {
            const xcb_window_t window = dashboard();
            goAwayFrom(window, ++round);
            if (HasFatalFailure()) return;
            const std::uint32_t userDesktop = rootCardinal("_NET_CURRENT_DESKTOP");
            way.open();
            EXPECT_TRUE(turnUntil([&] { return inFrontOfUser(window); })) << "time " << time << ": " << seen(window);
            // The dashboard came to the user, not the user to it.
            if (!tiles()) {
                EXPECT_EQ(rootCardinal("_NET_CURRENT_DESKTOP"), userDesktop) << "time " << time;
            }
        }
    }
}

template <WindowManagerKind Kind>
class DashboardToUserUnder : public testing::WithWindowManager<DashboardToUser, Kind> {
protected:
    bool tiles() const override { return Kind == WindowManagerKind::I3NoTray; }
    bool i3Command(const std::string& command) const override {
        return DashboardToUserUnder::windowManager_->i3Command(command);
    }
};

class DashboardToUserOpenboxX11 : public DashboardToUserUnder<WindowManagerKind::Openbox> {};
class DashboardToUserXfwm4X11 : public DashboardToUserUnder<WindowManagerKind::Xfwm4> {};
class DashboardToUserI3X11 : public DashboardToUserUnder<WindowManagerKind::I3NoTray> {};

TEST_F(DashboardToUserOpenboxX11, TheDashboardComesToTheUsersDesktopEachWay) {
    expectTheDashboardComesToTheUserEachWay();
}
TEST_F(DashboardToUserXfwm4X11, TheDashboardComesToTheUsersDesktopEachWay) {
    expectTheDashboardComesToTheUserEachWay();
}
TEST_F(DashboardToUserI3X11, TheDashboardComesToTheUsersWorkspaceEachWay) {
    expectTheDashboardComesToTheUserEachWay();
}

} // namespace
} // namespace qvn
