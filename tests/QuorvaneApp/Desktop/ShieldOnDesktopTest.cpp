// Focus Shield under real window managers, driven as other clients drive
// them: a taskbar's _NET_ACTIVE_WINDOW request brings a hidden or blocked
// app to the front, a plain program's window takes the front in between,
// and the challenge must show on the desktop the user is on. Under i3,
// which has no minimised state, the app is withdrawn: no taskbar brings it
// forward then, and the user goes to it again through the workspace (as a
// launch does). The whole app runs on its delegate; each window manager's
// suite has an X server of its own.

#include "Shell/AppOnX11Fixture.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "QuorvaneApp/State/FocusController.hpp"
#include "QuorvaneApp/Views/Challenge/ChallengeView.hpp"
#include "QuorvaneApp/Views/Challenge/QtChallengePresenter.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QVNCore/Async/PostingTo.hpp"
#include "TestWindows.hpp"
#include "platform/Workspace.hpp"
#include "platform/WorkspaceState.hpp"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using testing::TestWindowApp;
using testing::WindowManagerKind;

constexpr std::uint32_t kSourcePager = 2;
constexpr std::uint32_t kEveryDesktop = 0xFFFFFFFF;

class ShieldOnDesktop : public testing::AppOnX11Fixture {
protected:
    void blockedAppIsSentAwayAndChallengedHoweverItComesToTheFront();
    void hiddenAppIsSentAwayHoweverItComesToTheFront();
    void challengeShowsInFrontOnTheCurrentDesktop();
    void blockedAppIsWithdrawnAndGivingUpLeavesItAway();
    void hiddenAppIsWithdrawnAndStaysAway();

    xcb_connection_t* connection() const { return desktop_->connection(); }
    FocusController& focus() { return delegate->state().focusControl().focus(); }
    ChallengePanel* panel() { return dynamic_cast<QtChallengePresenter&>(focus().challenge->panel()).panel(); }
    std::optional<pid_t> frontmost() const { return platform::WorkspaceState(root()).frontmost(); }

    // A window of the test's own process, which runs from no bundle: a
    // plain program's window.
    xcb_window_t plainWindow() {
        const xcb_window_t window = xcb_generate_id(connection());
        xcb_create_window(connection(), XCB_COPY_FROM_PARENT, window, desktop_->root(), 700, 500, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, 0, nullptr);
        xcb_map_window(connection(), window);
        xcb_flush(connection());
        EXPECT_TRUE(turnUntil([&] { return frameOf(window) != window; })) << "the plain window was never framed";
        return window;
    }
    // As a taskbar or pager asks the window manager.
    void activateFromOutside(xcb_window_t window) {
        testing::sendRootMessage(connection(), desktop_->root(), window, "_NET_ACTIVE_WINDOW", kSourcePager,
                                 XCB_CURRENT_TIME);
    }
    // Asks again each second until `holds`, as a user clicks again: a busy
    // window manager may still be mapping the dashboard the launch showed.
    bool activateUntil(xcb_window_t window, const std::function<bool()>& holds) {
        auto asked = std::chrono::steady_clock::time_point{};
        return turnUntil([&] {
            if (holds()) return true;
            if (std::chrono::steady_clock::now() - asked > std::chrono::seconds(1)) {
                activateFromOutside(window);
                asked = std::chrono::steady_clock::now();
            }
            return false;
        });
    }
    // The plain window, then the app, in front; true once the shield has
    // heard of the app's activation. The shield hears of it after the file
    // tells it, and began to observe before the observer made here: once
    // this one has heard, so has the shield. A test blocks the app only then
    // (else that late news sends it away before it is brought back from
    // outside). The plain window comes first, so that the app's activation
    // is news.
    bool activateHeardByTheShield(const TestWindowApp& app, xcb_window_t plain) {
        if (!activateUntil(plain, [&] { return !frontmost() && rootCardinal("_NET_ACTIVE_WINDOW") == plain; })) {
            return false;
        }
        bool heard = false;
        const platform::WorkspaceObservation activations = appWorkspace.observe(
            platform::WorkspaceEvent::activated, postingTo(executor),
            [&](const platform::RunningApplication& front) { heard = heard || front.processIdentifier == app.pid(); });
        return activateUntil(app.windows()[0], [&] {
            return heard && frontmost() == app.pid() && rootCardinal("_NET_ACTIVE_WINDOW") == app.windows()[0];
        });
    }
    void switchToDesktop(std::uint32_t number) {
        testing::sendRootMessage(connection(), desktop_->root(), desktop_->root(), "_NET_CURRENT_DESKTOP", number,
                                 XCB_CURRENT_TIME);
        ASSERT_TRUE(turnUntil([&] { return rootCardinal("_NET_CURRENT_DESKTOP") == number; }))
            << "the window manager stayed on desktop " << rootCardinal("_NET_CURRENT_DESKTOP");
    }
    std::uint32_t rootCardinal(const char* name) const {
        return testing::cardinalProperty(connection(), desktop_->root(), name);
    }

    bool viewable(xcb_window_t window) const {
        const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(
            connection(), xcb_get_window_attributes(connection(), window), xcb_get_window_attributes_reply);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }
    // The root's child that holds `window`: its frame, or itself unframed.
    xcb_window_t frameOf(xcb_window_t window) const {
        for (int depth = 0; depth < 16; ++depth) {
            const auto tree = xcb::reply<xcb_query_tree_reply_t>(connection(), xcb_query_tree(connection(), window),
                                                                 xcb_query_tree_reply);
            if (!tree || tree->parent == desktop_->root() || tree->parent == XCB_WINDOW_NONE) return window;
            window = tree->parent;
        }
        return window;
    }
    bool stackedAbove(xcb_window_t upper, xcb_window_t lower) const {
        const std::vector<xcb_window_t> order = testing::stackingOrder(connection(), desktop_->root());
        const auto up = std::ranges::find(order, frameOf(upper));
        const auto low = std::ranges::find(order, frameOf(lower));
        return up != order.end() && low != order.end() && up > low;
    }
    int hideRequests() const {
        const nlohmann::json state = nlohmann::json::parse(readRootFile("var/workspace.json").value_or("{}"), nullptr, false);
        if (!state.is_object() || !state.contains("requests")) return 0;
        return static_cast<int>(std::ranges::count_if(
            state["requests"], [](const nlohmann::json& request) { return request.value("action", "") == "hide"; }));
    }
    // Sent away once more after `hidesBefore` requests: hidden in the
    // workspace and off the screen.
    bool sentAwayAgain(const TestWindowApp& app, int hidesBefore) const {
        return hideRequests() > hidesBefore && platform::WorkspaceState(root()).isHidden(app.pid()) &&
               !viewable(app.windows()[0]);
    }
    // Brought to the front by a taskbar, it is sent away again and stays
    // away.
    void expectSentAwayFromOutside(const TestWindowApp& app, const std::function<bool()>& alsoHolds, const char* when) {
        const int hides = hideRequests();
        // Asked again each second until the shield acts, as a user clicks
        // again: the window manager may still be busy with the previous
        // focus change.
        auto asked = std::chrono::steady_clock::time_point{};
        EXPECT_TRUE(turnUntil([&] {
            if (hideRequests() == hides && std::chrono::steady_clock::now() - asked > std::chrono::seconds(1)) {
                activateFromOutside(app.windows()[0]);
                asked = std::chrono::steady_clock::now();
            }
            return sentAwayAgain(app, hides) && alsoHolds();
        }))
            << when << ": hides " << hideRequests() - hides << ", on screen " << viewable(app.windows()[0])
            << ", state " << readRootFile("var/workspace.json").value_or("");
        // It stays away. A click of ours the window manager had not read yet
        // may still bring it forward once; the shield sends it away again.
        turnFor(std::chrono::milliseconds(500), [] { return false; });
        EXPECT_TRUE(turnUntil([&] { return !viewable(app.windows()[0]); }))
            << when << ": the app stayed on screen";
    }
    // For a second and a half, asked to the front by a taskbar each half
    // second, it stays off the screen while `alsoHolds`.
    void expectStaysAway(const TestWindowApp& app, const std::function<bool()>& alsoHolds, const char* when) {
        auto asked = std::chrono::steady_clock::time_point{};
        const bool broke = turnFor(std::chrono::milliseconds(1500), [&] {
            if (std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(500)) {
                activateFromOutside(app.windows()[0]);
                asked = std::chrono::steady_clock::now();
            }
            return viewable(app.windows()[0]) || !alsoHolds();
        });
        EXPECT_FALSE(broke) << when << ": on screen " << viewable(app.windows()[0]) << ", state "
                            << readRootFile("var/workspace.json").value_or("");
    }
    // As a launch of the app or a click on its Dock icon does.
    void goToAppAgain(const TestWindowApp& app) {
        const platform::Workspace workspace;
        const std::optional<platform::RunningApplication> running = workspace.runningApplication(app.pid());
        ASSERT_TRUE(running && workspace.activate(*running));
    }
    void passTheChallenge() {
        ChallengeView& view = panel()->view();
        const MathChallenge& math = focus().challenge->openRequest()->math;
        for (std::size_t i = 0; i < math.problems.size(); ++i) {
            QTest::keyClicks(view.answerFields()[i], QString::number(math.problems[i].answer()));
        }
        QTest::mouseClick(&view.submitButton(), Qt::LeftButton);
    }
    // Turns both loops until `holds` or until `limit` has passed.
    bool turnFor(std::chrono::milliseconds limit, const std::function<bool()>& holds) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            turn();
            if (holds()) return true;
        }
        return false;
    }

};

void ShieldOnDesktop::blockedAppIsSentAwayAndChallengedHoweverItComesToTheFront() {
    const TestWindowApp app(home(), {"100,100,400,300,cc3333"});
    launch();
    focus().shield.config.mathProblems = 1;
    const std::string key = "grant:" + app.bundleIdentifier();
    const auto challenged = [&] { return panel() != nullptr && focus().challenge->openKey() == key; };

    // In front while allowed, then blocked as it stands (as when a grace
    // ends); a plain window comes to the front, then the app again.
    const xcb_window_t plain = plainWindow();
    ASSERT_TRUE(activateHeardByTheShield(app, plain));
    focus().shield.config.blockedBundleIds = {app.bundleIdentifier()};
    activateFromOutside(plain);
    ASSERT_TRUE(turnUntil([&] { return !frontmost(); }))
        << "a window of no app left " << frontmost().value_or(0) << " in front";
    expectSentAwayFromOutside(app, challenged, "back from a plain window");

    expectSentAwayFromOutside(app, challenged, "during the challenge");
    QTest::mouseClick(&panel()->view().giveUpButton(), Qt::LeftButton);
    ASSERT_TRUE(turnUntil([&] { return panel() == nullptr; }));
    expectSentAwayFromOutside(app, challenged, "after giving up");
}

void ShieldOnDesktop::hiddenAppIsSentAwayHoweverItComesToTheFront() {
    const TestWindowApp app(home(), {"100,100,400,300,33cc33"});
    launch();
    focus().shield.config.hiddenBundleIds = {app.bundleIdentifier()};
    const auto unchallenged = [&] { return panel() == nullptr; };
    const xcb_window_t plain = plainWindow();
    activateFromOutside(plain);
    ASSERT_TRUE(turnUntil([&] { return rootCardinal("_NET_ACTIVE_WINDOW") == plain; }));
    expectSentAwayFromOutside(app, unchallenged, "first");
    expectSentAwayFromOutside(app, unchallenged, "again");
    activateFromOutside(plain);
    expectSentAwayFromOutside(app, unchallenged, "back from a plain window");
}

void ShieldOnDesktop::challengeShowsInFrontOnTheCurrentDesktop() {
    ASSERT_GE(rootCardinal("_NET_NUMBER_OF_DESKTOPS"), 3u);
    switchToDesktop(1);
    const TestWindowApp other(home(), {"0,0,1280,1024,3333cc"});
    const TestWindowApp blocked(home(), {"100,100,400,300,cc3333"});
    launch();
    focus().shield.config.mathProblems = 1;

    // From the other app, so that the blocked one's activation is a change;
    // asked again, as a user clicks again, while the dashboard the launch
    // showed may still take the focus. Blocked only then: the blocked app
    // may still be in front from its start.
    ASSERT_TRUE(turnUntil([&] {
        activateFromOutside(other.windows()[0]);
        return frontmost() == other.pid();
    }));
    focus().shield.config.blockedBundleIds = {blocked.bundleIdentifier()};
    ASSERT_TRUE(turnUntil([&] {
        if (panel() == nullptr) activateFromOutside(blocked.windows()[0]);
        return panel() != nullptr;
    }));
    const auto window = static_cast<xcb_window_t>(panel()->winId());
    const auto onDesktop = [&] { return testing::cardinalProperty(connection(), window, "_NET_WM_DESKTOP"); };
    EXPECT_TRUE(turnUntil([&] {
        return viewable(window) && onDesktop() == kEveryDesktop && stackedAbove(window, other.windows()[0]) &&
               testing::inputFocus(connection()) == window;
    })) << "on screen " << viewable(window) << ", desktop " << onDesktop() << ", above "
        << stackedAbove(window, other.windows()[0]) << ", focus " << testing::inputFocus(connection())
        << " (panel " << window << ")";

    switchToDesktop(2);
    EXPECT_TRUE(turnUntil([&] { return viewable(window); })) << "the panel stayed behind on desktop 1";
}

void ShieldOnDesktop::blockedAppIsWithdrawnAndGivingUpLeavesItAway() {
    const TestWindowApp app(home(), {"100,100,400,300,cc3333"});
    launch();
    focus().shield.config.mathProblems = 1;
    const std::string key = "grant:" + app.bundleIdentifier();
    const auto challenged = [&] { return panel() != nullptr && focus().challenge->openKey() == key; };
    const auto unchallenged = [&] { return panel() == nullptr; };

    const xcb_window_t plain = plainWindow();
    ASSERT_TRUE(activateHeardByTheShield(app, plain));
    focus().shield.config.blockedBundleIds = {app.bundleIdentifier()};
    activateFromOutside(plain);
    ASSERT_TRUE(turnUntil([&] { return !frontmost(); }))
        << "a window of no app left " << frontmost().value_or(0) << " in front";
    expectSentAwayFromOutside(app, challenged, "back from a plain window");
    expectStaysAway(app, challenged, "during the challenge");

    QTest::mouseClick(&panel()->view().giveUpButton(), Qt::LeftButton);
    ASSERT_TRUE(turnUntil(unchallenged));
    expectStaysAway(app, unchallenged, "after giving up");

    const int hides = hideRequests();
    goToAppAgain(app);
    EXPECT_TRUE(turnUntil([&] { return sentAwayAgain(app, hides) && challenged(); }))
        << "gone to again: hides " << hideRequests() - hides << ", on screen " << viewable(app.windows()[0])
        << ", challenged " << challenged() << ", state " << readRootFile("var/workspace.json").value_or("");
    passTheChallenge();
    EXPECT_TRUE(turnUntil([&] {
        return unchallenged() && viewable(app.windows()[0]) && rootCardinal("_NET_ACTIVE_WINDOW") == app.windows()[0];
    })) << "passed: on screen " << viewable(app.windows()[0]) << ", active " << rootCardinal("_NET_ACTIVE_WINDOW");
}

void ShieldOnDesktop::hiddenAppIsWithdrawnAndStaysAway() {
    const TestWindowApp app(home(), {"100,100,400,300,33cc33"});
    launch();
    focus().shield.config.hiddenBundleIds = {app.bundleIdentifier()};
    const auto unchallenged = [&] { return panel() == nullptr; };
    const xcb_window_t plain = plainWindow();
    activateFromOutside(plain);
    ASSERT_TRUE(turnUntil([&] { return rootCardinal("_NET_ACTIVE_WINDOW") == plain; }));
    expectSentAwayFromOutside(app, unchallenged, "first");
    expectStaysAway(app, unchallenged, "then");

    // Gone to again, it may show for a moment before the shield's hide
    // takes, as on any desktop.
    const int hides = hideRequests();
    goToAppAgain(app);
    EXPECT_TRUE(turnUntil([&] { return sentAwayAgain(app, hides); }))
        << "gone to again: on screen " << viewable(app.windows()[0]);
    turnFor(std::chrono::seconds(1), [] { return false; });
    EXPECT_TRUE(turnUntil([&] { return !viewable(app.windows()[0]); })) << "gone to again, it stayed on screen";
    expectStaysAway(app, unchallenged, "gone to again");
}

template <WindowManagerKind Kind>
using Under = testing::WithWindowManager<ShieldOnDesktop, Kind>;

class ShieldOpenboxX11 : public Under<WindowManagerKind::Openbox> {};
class ShieldXfwm4X11 : public Under<WindowManagerKind::Xfwm4> {};
class ShieldIcewmX11 : public Under<WindowManagerKind::Icewm> {};
class ShieldFluxboxX11 : public Under<WindowManagerKind::Fluxbox> {};
class ShieldI3X11 : public Under<WindowManagerKind::I3> {};
class ShieldI3NoTrayX11 : public Under<WindowManagerKind::I3NoTray> {};

TEST_F(ShieldOpenboxX11, ABlockedAppIsSentAwayAndChallengedHoweverItComesToTheFront) {
    blockedAppIsSentAwayAndChallengedHoweverItComesToTheFront();
}
TEST_F(ShieldOpenboxX11, AHiddenAppIsSentAwayHoweverItComesToTheFront) { hiddenAppIsSentAwayHoweverItComesToTheFront(); }
TEST_F(ShieldOpenboxX11, TheChallengeShowsInFrontOnTheCurrentDesktop) { challengeShowsInFrontOnTheCurrentDesktop(); }

TEST_F(ShieldXfwm4X11, ABlockedAppIsSentAwayAndChallengedHoweverItComesToTheFront) {
    blockedAppIsSentAwayAndChallengedHoweverItComesToTheFront();
}
TEST_F(ShieldXfwm4X11, AHiddenAppIsSentAwayHoweverItComesToTheFront) { hiddenAppIsSentAwayHoweverItComesToTheFront(); }
TEST_F(ShieldXfwm4X11, TheChallengeShowsInFrontOnTheCurrentDesktop) { challengeShowsInFrontOnTheCurrentDesktop(); }

TEST_F(ShieldIcewmX11, ABlockedAppIsSentAwayAndChallengedHoweverItComesToTheFront) {
    blockedAppIsSentAwayAndChallengedHoweverItComesToTheFront();
}
TEST_F(ShieldIcewmX11, TheChallengeShowsInFrontOnTheCurrentDesktop) { challengeShowsInFrontOnTheCurrentDesktop(); }

TEST_F(ShieldFluxboxX11, ABlockedAppIsSentAwayAndChallengedHoweverItComesToTheFront) {
    blockedAppIsSentAwayAndChallengedHoweverItComesToTheFront();
}
TEST_F(ShieldFluxboxX11, TheChallengeShowsInFrontOnTheCurrentDesktop) { challengeShowsInFrontOnTheCurrentDesktop(); }

TEST_F(ShieldI3X11, ABlockedAppIsWithdrawnAndGivingUpLeavesItAway) { blockedAppIsWithdrawnAndGivingUpLeavesItAway(); }
TEST_F(ShieldI3X11, AHiddenAppIsWithdrawnAndStaysAway) { hiddenAppIsWithdrawnAndStaysAway(); }

TEST_F(ShieldI3NoTrayX11, ABlockedAppIsWithdrawnAndGivingUpLeavesItAway) {
    blockedAppIsWithdrawnAndGivingUpLeavesItAway();
}

} // namespace
} // namespace qvn
