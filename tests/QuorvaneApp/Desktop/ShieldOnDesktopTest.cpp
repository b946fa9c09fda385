// Focus Shield under real window managers, driven as other clients drive
// them: a taskbar's _NET_ACTIVE_WINDOW request brings a hidden or blocked
// app to the front, a plain program's window takes the front in between,
// and the challenge must show on the desktop the user is on. Under i3,
// which has no minimised state, the app is withdrawn: no taskbar brings it
// forward then, and the user goes to it again through the workspace (as a
// launch does). A window that comes back without an activation (a window
// manager of the test's own un-minimises it on a client's map request and
// refuses every activation, or the app maps it again itself) goes again.
// Once the shield lets an app go (Hide or Block turned off, a challenge
// passed), the app comes back however it was sent away: withdrawn (i3),
// minimised (xfwm4, awesome and a manager of the test's own, both with a
// task list and no allowed actions listed), or minimised while kept mapped
// (mutter), and nothing of it is
// sent away again. The whole app runs on its delegate; each window
// manager's suite has an X server of its own.

#include "Shell/AppOnX11Fixture.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "QuorvaneApp/State/FocusAppMode.hpp"
#include "QuorvaneApp/State/FocusController.hpp"
#include "QuorvaneApp/Views/Challenge/ChallengeView.hpp"
#include "QuorvaneApp/Views/Challenge/QtChallengePresenter.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/PostingTo.hpp"
#include "StandInWindowManager.hpp"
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
    void givingUpAtOnceLeavesTheBlockedAppAway();
    // How the window manager keeps a hidden app's window.
    enum class Away { minimised, withdrawn };
    void turnedOffTheAppComesBackAndStays(Away away);
    void passingTheChallengeBringsTheAppBackActive();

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
    bool iconic(xcb_window_t window) const {
        return !viewable(window) && testing::cardinalProperty(connection(), window, "WM_STATE") == xcb::kIconicState;
    }
    // On screen: mapped and not minimised, as mutter keeps a minimised
    // window mapped.
    bool shows(xcb_window_t window) const {
        return viewable(window) && testing::cardinalProperty(connection(), window, "WM_STATE") != xcb::kIconicState;
    }
    void setMode(const TestWindowApp& app, FocusAppMode mode) {
        const auto changed = spawn(executor, focus().setMode(app.bundleIdentifier(), app.name(), "", mode));
        ASSERT_TRUE(turnUntil([&] { return changed.isDone(); }));
    }
    // Shown, active and left alone: for a second and a half it stays on
    // screen and nothing of it is hidden again.
    void expectBackAndStays(const TestWindowApp& app, const char* when) {
        const xcb_window_t window = app.windows()[0];
        EXPECT_TRUE(turnUntil([&] { return shows(window) && rootCardinal("_NET_ACTIVE_WINDOW") == window; }))
            << when << ": on screen " << viewable(window) << ", WM_STATE "
            << testing::cardinalProperty(connection(), window, "WM_STATE") << ", active "
            << rootCardinal("_NET_ACTIVE_WINDOW");
        const int hides = hideRequests();
        EXPECT_FALSE(turnFor(std::chrono::milliseconds(1500), [&] { return !shows(window) || hideRequests() > hides; }))
            << when << ": sent away again; on screen " << viewable(window) << ", hides " << hideRequests() - hides;
    }
    // The blocked app in front again, as a launch does, from a plain
    // window: its challenge shows.
    bool blockAndGoToIt(const TestWindowApp& app, xcb_window_t plain) {
        if (!activateHeardByTheShield(app, plain)) return false;
        focus().shield.config.blockedBundleIds = {app.bundleIdentifier()};
        activateFromOutside(plain);
        if (!turnUntil([&] { return !frontmost(); })) return false;
        goToAppAgain(app);
        return turnUntil([&] { return panel() != nullptr; });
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

// Under i3 the app's window is withdrawn as the challenge shows: when the
// user gives up at once, nothing of it is left for i3 to hand the keyboard
// to, which would bring the challenge straight back. Mapped again by the
// app itself, the window is i3's to manage anew: it goes again and the
// challenge comes back.
void ShieldOnDesktop::givingUpAtOnceLeavesTheBlockedAppAway() {
    const TestWindowApp app(home(), {"100,100,400,300,cc3333"});
    launch();
    focus().shield.config.mathProblems = 1;
    const std::string key = "grant:" + app.bundleIdentifier();
    ASSERT_TRUE(blockAndGoToIt(app, plainWindow()));
    QTest::mouseClick(&panel()->view().giveUpButton(), Qt::LeftButton);
    ASSERT_TRUE(turnUntil([&] { return panel() == nullptr; }));
    EXPECT_FALSE(turnFor(std::chrono::seconds(1), [&] { return panel() != nullptr || viewable(app.windows()[0]); }))
        << "challenged " << (panel() != nullptr) << ", on screen " << viewable(app.windows()[0]);

    const int hides = hideRequests();
    app.showAgain();
    EXPECT_TRUE(turnUntil([&] { return sentAwayAgain(app, hides) && focus().challenge->openKey() == key; }))
        << "shown again: hides " << hideRequests() - hides << ", on screen " << viewable(app.windows()[0])
        << ", challenged " << (panel() != nullptr);
}

// Hide, then Block given up, each turned off in turn: a window the
// window manager minimised stays in its task list and comes back when the
// user brings it back from there; one that had to be withdrawn shows again
// by itself. Either way it then stays, also while the window manager maps
// it a moment before it names it active (xfwm4).
void ShieldOnDesktop::turnedOffTheAppComesBackAndStays(Away away) {
    const TestWindowApp app(home(), {"100,100,400,300,33cc33"});
    const xcb_window_t window = app.windows()[0];
    launch();
    focus().shield.config.mathProblems = 1;
    const auto keptAway = [&] {
        return away == Away::minimised ? iconic(window) || (viewable(window) && !shows(window))
                                       : !viewable(window) && !testing::listedByWindowManager(
                                                                  connection(), desktop_->root(), window);
    };
    for (const FocusAppMode mode : {FocusAppMode::hide, FocusAppMode::block, FocusAppMode::hide}) {
        const std::string name(toString(mode));
        setMode(app, mode);
        ASSERT_TRUE(turnUntil([&] { return keptAway() && (mode == FocusAppMode::hide || panel() != nullptr); }))
            << name << ": on screen " << viewable(window) << ", WM_STATE "
            << testing::cardinalProperty(connection(), window, "WM_STATE") << ", challenged " << (panel() != nullptr);
        if (mode == FocusAppMode::block) {
            QTest::mouseClick(&panel()->view().giveUpButton(), Qt::LeftButton);
            ASSERT_TRUE(turnUntil([&] { return panel() == nullptr; }));
        }
        EXPECT_FALSE(turnFor(std::chrono::milliseconds(700), [&] { return !keptAway(); }))
            << name << ": the window manager kept it no longer";
        setMode(app, FocusAppMode::off);
        if (away == Away::minimised) {
            EXPECT_FALSE(turnFor(std::chrono::milliseconds(500), [&] { return shows(window); }))
                << name << " turned off: a minimised window came back by itself";
        }
        // The user brings it back from the task list, or goes to it.
        ASSERT_TRUE(activateUntil(window, [&] { return shows(window) && rootCardinal("_NET_ACTIVE_WINDOW") == window; }))
            << name << " turned off: it never came back; on screen " << viewable(window);
        expectBackAndStays(app, (name + " turned off").c_str());
    }
}

// Un-minimised through the window manager, whether or not a map would do.
void ShieldOnDesktop::passingTheChallengeBringsTheAppBackActive() {
    const TestWindowApp app(home(), {"100,100,400,300,cc3333"});
    const xcb_window_t window = app.windows()[0];
    launch();
    focus().shield.config.mathProblems = 1;
    ASSERT_TRUE(blockAndGoToIt(app, plainWindow()));
    ASSERT_TRUE(turnUntil([&] { return !shows(window); })) << "never sent away";
    passTheChallenge();
    ASSERT_TRUE(turnUntil([&] { return panel() == nullptr; }));
    expectBackAndStays(app, "passed");
}

template <WindowManagerKind Kind>
using Under = testing::WithWindowManager<ShieldOnDesktop, Kind>;

class ShieldOpenboxX11 : public Under<WindowManagerKind::Openbox> {};
class ShieldXfwm4X11 : public Under<WindowManagerKind::Xfwm4> {};
class ShieldIcewmX11 : public Under<WindowManagerKind::Icewm> {};
class ShieldFluxboxX11 : public Under<WindowManagerKind::Fluxbox> {};
class ShieldI3X11 : public Under<WindowManagerKind::I3> {};
class ShieldI3NoTrayX11 : public Under<WindowManagerKind::I3NoTray> {};
class ShieldMutterX11 : public Under<WindowManagerKind::Mutter> {};
class ShieldAwesomeX11 : public Under<WindowManagerKind::Awesome> {};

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
TEST_F(ShieldXfwm4X11, TurnedOffTheAppComesBackFromTheTaskListAndStays) {
    turnedOffTheAppComesBackAndStays(Away::minimised);
}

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
TEST_F(ShieldI3X11, TurnedOffAWithdrawnAppShowsAgainAndStays) { turnedOffTheAppComesBackAndStays(Away::withdrawn); }

TEST_F(ShieldI3NoTrayX11, ABlockedAppIsWithdrawnAndGivingUpLeavesItAway) {
    blockedAppIsWithdrawnAndGivingUpLeavesItAway();
}
TEST_F(ShieldI3NoTrayX11, GivingUpAtOnceLeavesTheBlockedAppAway) { givingUpAtOnceLeavesTheBlockedAppAway(); }

TEST_F(ShieldMutterX11, PassingTheChallengeBringsTheMinimisedAppBackActive) {
    passingTheChallengeBringsTheAppBackActive();
}
TEST_F(ShieldMutterX11, TurnedOffTheAppComesBackFromTheTaskListAndStays) {
    turnedOffTheAppComesBackAndStays(Away::minimised);
}

// A window manager of the test's own that minimises, un-minimises a window
// on a client's map request and refuses every activation.
class ShieldMinimisingX11 : public ShieldOnDesktop {
protected:
    static void SetUpTestSuite() {
        windowManager_ = std::make_unique<testing::StandInWindowManager>(testing::StandInWindowManager::Kind::minimising);
    }
    static void TearDownTestSuite() { windowManager_.reset(); }

    static inline std::unique_ptr<testing::StandInWindowManager> windowManager_;
};

// Brought back while the challenge is open, the window goes again and the
// challenge stays as it is, answers typed so far included; brought back
// after giving up, it goes again and the challenge comes back.
TEST_F(ShieldMinimisingX11, ABlockedAppBroughtBackWithoutAnActivationGoesAgainAndKeepsItsChallenge) {
    const TestWindowApp app(home(), {"100,100,400,300,cc3333"});
    const xcb_window_t window = app.windows()[0];
    launch();
    focus().shield.config.mathProblems = 1;
    focus().shield.config.blockedBundleIds = {app.bundleIdentifier()};
    const std::string key = "grant:" + app.bundleIdentifier();
    const auto challenged = [&] { return panel() != nullptr && focus().challenge->openKey() == key; };
    goToAppAgain(app);
    ASSERT_TRUE(turnUntil([&] { return challenged() && iconic(window); }))
        << "challenged " << challenged() << ", on screen " << viewable(window);
    QTest::keyClicks(panel()->view().answerFields()[0], "7");
    const auto typedKept = [&] { return challenged() && panel()->view().answerFields()[0]->text() == "7"; };

    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"wmctrl -a", [&] {
             activateFromOutside(window);
             xcb_map_window(connection(), window);
             const std::uint32_t above = XCB_STACK_MODE_ABOVE;
             xcb_configure_window(connection(), window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
             xcb_flush(connection());
         }},
        {"the app itself", [&] { app.showAgain(); }},
    };
    for (std::size_t i = 0; i < ways.size(); ++i) {
        ways[i].second();
        EXPECT_TRUE(turnUntil([&] {
            return windowManager_->restores(window) == static_cast<int>(i + 1) && iconic(window) && typedKept();
        })) << ways[i].first << ": restores " << windowManager_->restores(window) << ", on screen " << viewable(window)
            << ", challenge kept " << typedKept();
    }

    QTest::mouseClick(&panel()->view().giveUpButton(), Qt::LeftButton);
    ASSERT_TRUE(turnUntil([&] { return panel() == nullptr; }));
    app.showAgain();
    EXPECT_TRUE(turnUntil([&] { return windowManager_->restores(window) == 3 && iconic(window) && challenged(); }))
        << "after giving up: restores " << windowManager_->restores(window) << ", on screen " << viewable(window)
        << ", challenged " << challenged();
}

TEST_F(ShieldAwesomeX11, TurnedOffTheAppComesBackFromTheTaskListAndStays) {
    turnedOffTheAppComesBackAndStays(Away::minimised);
}

// A manager of the test's own that minimises on the ICCCM request while
// it lists no allowed actions, keeps a task list and carries out
// activations (its restore key).
class ShieldMinimisingUnlistedX11 : public ShieldOnDesktop {
protected:
    static void SetUpTestSuite() {
        windowManager_ = std::make_unique<testing::StandInWindowManager>(
            testing::StandInWindowManager::Kind::minimisingUnlisted);
    }
    static void TearDownTestSuite() { windowManager_.reset(); }

    static inline std::unique_ptr<testing::StandInWindowManager> windowManager_;
};

TEST_F(ShieldMinimisingUnlistedX11, TurnedOffTheAppComesBackFromTheTaskListAndStays) {
    turnedOffTheAppComesBackAndStays(Away::minimised);
}

} // namespace
} // namespace qvn
