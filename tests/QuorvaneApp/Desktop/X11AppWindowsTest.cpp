// The workspace's hide, unhide and activate carried out on a real X server:
// test apps running qvn-test-window, on plain Xvfb (unmap, map, raise and
// focus), under openbox (iconify, de-iconify, _NET_ACTIVE_WINDOW), under
// i3, which has no minimised state (withdraw, manage anew), and under
// window managers of the test's own: one that un-minimises a window on a
// client's map request and refuses every activation, one without a
// minimised state.

#include "Shell/AppDelegateFixture.hpp"
#include "QuorvaneApp/Views/Challenge/ChallengeView.hpp"
#include "QuorvaneApp/Views/Challenge/QtChallengePresenter.hpp"
#include "QuorvaneApp/State/FocusController.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Desktop/X11AppWindows.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "StandInWindowManager.hpp"
#include "TestWindows.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/PostingTo.hpp"
#include "platform/WorkspaceState.hpp"
#include "support/PlatformFixture.hpp"

#include <QCoreApplication>
#include <QLineEdit>
#include <QTest>

#include <xcb/xtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace qvn {
namespace {

using platform::RunningApplication;
using testing::inputFocus;
using testing::stackingOrder;
using testing::TestWindowApp;

std::uint8_t mapState(xcb_connection_t* c, xcb_window_t window) {
    const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(c, xcb_get_window_attributes(c, window),
                                                                          xcb_get_window_attributes_reply);
    return attributes ? attributes->map_state : std::uint8_t{XCB_MAP_STATE_UNMAPPED};
}

class X11AppWindowsX11 : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        desktop_ = X11Desktop::connect();
        ASSERT_NE(desktop_, nullptr) << "no X server";
        follower_ = std::make_unique<X11AppWindows>(desktop_, platform::Workspace(), postingTo(executor_));
    }
    void TearDown() override {
        follower_.reset();
        PlatformFixture::TearDown();
    }

    RunningApplication appOf(const TestWindowApp& app) const {
        return workspace_.runningApplication(app.pid()).value_or(RunningApplication{});
    }
    std::uint8_t mapState(xcb_window_t window) const { return qvn::mapState(desktop_->connection(), window); }
    bool viewable(xcb_window_t window) const { return mapState(window) == XCB_MAP_STATE_VIEWABLE; }
    xcb_window_t inputFocus() const { return testing::inputFocus(desktop_->connection()); }
    std::vector<xcb_window_t> stacking() const { return stackingOrder(desktop_->connection(), desktop_->root()); }
    bool above(xcb_window_t upper, xcb_window_t lower) const {
        const std::vector<xcb_window_t> order = stacking();
        const auto up = std::ranges::find(order, upper);
        const auto low = std::ranges::find(order, lower);
        return up != order.end() && low != order.end() && up > low;
    }
    // The follower's waits for the window manager run on Qt's loop, and
    // the desktop's events are read by hand.
    bool follows(const std::function<bool()>& holds,
                 Duration limit = std::chrono::seconds(10)) {
        return executor_.runUntil(
            [&] {
                QCoreApplication::processEvents();
                desktop_->dispatchEvents();
                return holds();
            },
            limit);
    }
    // What the follower's connection asks to hear of the window.
    std::uint32_t eventsAskedFor(xcb_window_t window) const {
        const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(
            desktop_->connection(), xcb_get_window_attributes(desktop_->connection(), window),
            xcb_get_window_attributes_reply);
        return attributes ? attributes->your_event_mask : 0;
    }
    // A follower whose iconify wait never ends within a test: what it
    // withdraws, it withdrew at once. It notes each return it tells of.
    void followWithoutIconifyWait() {
        follower_ = std::make_unique<X11AppWindows>(desktop_, platform::Workspace(), postingTo(executor_),
                                                    std::chrono::hours(1));
        follower_->followReturns([this](const RunningApplication& app) { returns_.push_back(app.processIdentifier); });
    }
    std::uint32_t wmState(xcb_window_t window) const {
        xcb_connection_t* c = desktop_->connection();
        const std::vector<std::uint32_t> state = xcb::cardinals(
            xcb::property(c, xcb::askProperty(c, window, testing::internAtom(c, "WM_STATE"))).get());
        return state.empty() ? 0 : state[0];
    }

    ManualExecutor executor_;
    platform::Workspace workspace_;
    std::shared_ptr<X11Desktop> desktop_;
    std::unique_ptr<X11AppWindows> follower_;
    std::vector<pid_t> returns_;
};

TEST_F(X11AppWindowsX11, HideUnmapsTheAppsShownWindowsAndUnhideMapsExactlyThoseAgain) {
    const TestWindowApp app(home(), {"100,100,300,200,cc3333", "500,100,300,200,33cc33"});
    testing::TempDir elsewhere;
    const TestWindowApp outside(elsewhere.path(), {"100,500,300,200,3333cc"});
    // A window the app itself took down stays down.
    xcb_unmap_window(desktop_->connection(), app.windows()[1]);
    xcb_flush(desktop_->connection());
    ASSERT_TRUE(testing::waitUntil([&] { return !viewable(app.windows()[1]); }));

    ASSERT_TRUE(workspace_.hide(appOf(outside)));
    ASSERT_TRUE(workspace_.hide(appOf(app)));
    EXPECT_TRUE(follows([&] { return mapState(app.windows()[0]) == XCB_MAP_STATE_UNMAPPED; }));
    EXPECT_TRUE(viewable(outside.windows()[0])) << "an app outside the root and home is never touched";

    ASSERT_TRUE(workspace_.unhide(appOf(app)));
    EXPECT_TRUE(follows([&] { return viewable(app.windows()[0]); }));
    EXPECT_FALSE(follows([&] { return viewable(app.windows()[1]); }, std::chrono::milliseconds(300)));
}

TEST_F(X11AppWindowsX11, ActivateRaisesTheAppsWindowAboveAnotherAndFocusesIt) {
    const TestWindowApp first(home(), {"100,100,400,300,cc3333"});
    const TestWindowApp second(home(), {"200,200,400,300,33cc33"});
    ASSERT_TRUE(above(second.windows()[0], first.windows()[0]));

    ASSERT_TRUE(workspace_.activate(appOf(first)));
    EXPECT_TRUE(follows([&] {
        return above(first.windows()[0], second.windows()[0]) && inputFocus() == first.windows()[0];
    }));
    // Hidden, then shown and activated as a passed challenge does, in one go.
    ASSERT_TRUE(workspace_.hide(appOf(second)));
    ASSERT_TRUE(follows([&] { return !viewable(second.windows()[0]); }));
    ASSERT_TRUE(workspace_.unhide(appOf(second)));
    ASSERT_TRUE(workspace_.activate(appOf(second)));
    EXPECT_TRUE(follows([&] {
        return viewable(second.windows()[0]) && above(second.windows()[0], first.windows()[0]) &&
               inputFocus() == second.windows()[0];
    }));
}

class X11AppWindowsOpenboxX11 : public testing::WithOpenbox<X11AppWindowsX11> {};

constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

TEST_F(X11AppWindowsOpenboxX11, HideIconifiesUnhideShowsAndActivateMakesTheWindowActive) {
    const TestWindowApp first(home(), {"100,100,400,300,cc3333"});
    const TestWindowApp second(home(), {"600,300,300,200,3333cc"});
    ASSERT_TRUE(testing::waitUntil([&] { return wmState(first.windows()[0]) == kNormalState; }));

    ASSERT_TRUE(workspace_.hide(appOf(first)));
    EXPECT_TRUE(follows([&] { return wmState(first.windows()[0]) == kIconicState; }));
    ASSERT_TRUE(workspace_.unhide(appOf(first)));
    EXPECT_TRUE(follows([&] { return viewable(first.windows()[0]) && wmState(first.windows()[0]) == kNormalState; }));
    // Openbox gives a window it de-iconifies the focus, a little later.
    EXPECT_TRUE(follows([&] { return activeWindow() == first.windows()[0]; }));

    ASSERT_TRUE(workspace_.activate(appOf(second)));
    EXPECT_TRUE(follows([&] { return activeWindow() == second.windows()[0]; }));
    ASSERT_TRUE(workspace_.activate(appOf(first)));
    EXPECT_TRUE(follows([&] { return activeWindow() == first.windows()[0]; }));
}

TEST_F(X11AppWindowsOpenboxX11, AClickMakesTheAppFrontmostAndTheFollowerSendsNothingBack) {
    const TestWindowApp first(home(), {"100,100,300,200,cc3333"});
    const TestWindowApp second(home(), {"600,300,300,200,3333cc"});
    testing::sendRootMessage(desktop_->connection(), desktop_->root(), second.windows()[0], "_NET_ACTIVE_WINDOW", 2);
    ASSERT_TRUE(testing::waitUntil([&] { return activeWindow() == second.windows()[0]; }));
    desktop_->dispatchEvents();
    desktop_->followActiveWindow();

    // A connection of the test's own hears every activation request.
    const std::shared_ptr<X11Desktop> listener = X11Desktop::connect();
    ASSERT_NE(listener, nullptr);
    xcb_connection_t* l = listener->connection();
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(l, listener->root(), XCB_CW_EVENT_MASK, &mask);
    xcb_flush(l);
    const xcb_atom_t activate = testing::internAtom(l, "_NET_ACTIVE_WINDOW");
    int requests = 0;
    const auto countRequests = [&] {
        while (xcb::Owned<xcb_generic_event_t> event{xcb_poll_for_event(l)}) {
            if ((event->response_type & 0x7F) != XCB_CLIENT_MESSAGE) continue;
            requests += reinterpret_cast<xcb_client_message_event_t*>(event.get())->type == activate;
        }
        return requests;
    };

    xcb_connection_t* c = desktop_->connection();
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, desktop_->root(), 250, 200, 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);

    std::vector<pid_t> activated;
    const auto observation = workspace_.observe(platform::WorkspaceEvent::activated, postingTo(executor_),
                                                [&](const RunningApplication& app) {
                                                    activated.push_back(app.processIdentifier);
                                                });
    EXPECT_TRUE(follows([&] {
        desktop_->dispatchEvents();
        return activated == std::vector<pid_t>{first.pid()};
    }));
    EXPECT_EQ(platform::WorkspaceState::current().frontmost(), first.pid());
    EXPECT_EQ(activeWindow(), first.windows()[0]);
    EXPECT_FALSE(follows([&] { return countRequests() > 0; }, std::chrono::milliseconds(500)))
        << "the follower asked again for what the click did";
}

// The window manager's news of a front app reaches the follower late; by
// then the user may be in another app, which the follower must not take
// the front from.
TEST_F(X11AppWindowsOpenboxX11, AnActivationNoLongerFrontmostWhenFollowedSendsNothing) {
    const TestWindowApp first(home(), {"100,100,300,200,cc3333"});
    const TestWindowApp second(home(), {"600,300,300,200,3333cc"});
    ASSERT_TRUE(workspace_.activate(appOf(second)));
    ASSERT_TRUE(follows([&] { return activeWindow() == second.windows()[0]; }));

    const platform::WorkspaceState state = platform::WorkspaceState::current();
    state.setFrontmost(first.pid());
    ASSERT_TRUE(testing::waitUntil([&] { return executor_.pendingCount() > 0; })) << "the change was never seen";
    state.setFrontmost(second.pid());
    EXPECT_FALSE(follows([&] { return activeWindow() == first.windows()[0]; }, std::chrono::milliseconds(500)))
        << "the follower brought back an app no longer in front";
}

class X11AppWindowsI3X11 : public testing::WithWindowManager<X11AppWindowsX11, testing::WindowManagerKind::I3NoTray> {
protected:
    bool withdrawn(xcb_window_t window) const {
        return !viewable(window) && wmState(window) != kNormalState &&
               !testing::listedByWindowManager(desktop_->connection(), desktop_->root(), window);
    }
};

// I3 ignores the iconify request and would keep a hidden app on screen
// beside the others, and hand it the keyboard again.
TEST_F(X11AppWindowsI3X11, HideWithdrawsWhatTheWindowManagerKeepsShownAndShowingManagesItAgain) {
    const TestWindowApp first(home(), {"100,100,400,300,cc3333"});
    const TestWindowApp second(home(), {"600,300,300,200,3333cc"});
    ASSERT_TRUE(follows([&] { return wmState(first.windows()[0]) == kNormalState; }));

    ASSERT_TRUE(workspace_.hide(appOf(first)));
    EXPECT_TRUE(follows([&] { return withdrawn(first.windows()[0]); }))
        << "on screen " << viewable(first.windows()[0]) << ", WM_STATE " << wmState(first.windows()[0]);
    EXPECT_FALSE(follows([&] { return viewable(first.windows()[0]); }, std::chrono::seconds(1)))
        << "the window manager showed it again";
    ASSERT_TRUE(workspace_.unhide(appOf(first)));
    // I3 hands a window it manages anew the keyboard; on a busy machine
    // that may come after the window shows, and would take the front from
    // an activation that came in between.
    EXPECT_TRUE(follows([&] {
        return viewable(first.windows()[0]) && wmState(first.windows()[0]) == kNormalState &&
               activeWindow() == first.windows()[0];
    }));

    // Sent away again while another app is in front, then brought back by
    // its activation, with the keyboard.
    ASSERT_TRUE(workspace_.activate(appOf(second)));
    ASSERT_TRUE(follows([&] { return activeWindow() == second.windows()[0]; }));
    ASSERT_TRUE(workspace_.hide(appOf(first)));
    ASSERT_TRUE(follows([&] { return withdrawn(first.windows()[0]); }));
    ASSERT_TRUE(workspace_.activate(appOf(first)));
    EXPECT_TRUE(follows([&] { return viewable(first.windows()[0]) && activeWindow() == first.windows()[0]; }))
        << "on screen " << viewable(first.windows()[0]) << ", active " << activeWindow();
    // Its changes wake the app no more once it is in front.
    EXPECT_TRUE(follows([&] { return eventsAskedFor(first.windows()[0]) == XCB_EVENT_MASK_NO_EVENT; }))
        << "events asked for: " << eventsAskedFor(first.windows()[0]);
}

// Waiting out the iconify request would leave the app on screen for half
// a second where nothing will minimise it.
TEST_F(X11AppWindowsI3X11, HidingWithdrawsAtOnce) {
    followWithoutIconifyWait();
    const TestWindowApp app(home(), {"100,100,400,300,cc3333"});
    const xcb_window_t window = app.windows()[0];
    ASSERT_TRUE(follows([&] { return wmState(window) == kNormalState; }));

    ASSERT_TRUE(workspace_.hide(appOf(app)));
    EXPECT_TRUE(follows([&] { return withdrawn(window); })) << "on screen " << viewable(window);
}

// Window managers of the test's own, started once for the suite.
template <testing::StandInWindowManager::Kind Kind>
class UnderStandIn : public X11AppWindowsX11 {
protected:
    static void SetUpTestSuite() { windowManager_ = std::make_unique<testing::StandInWindowManager>(Kind); }
    static void TearDownTestSuite() { windowManager_.reset(); }
    void SetUp() override {
        X11AppWindowsX11::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(windowManager_->ready());
        followWithoutIconifyWait();
    }

    static inline std::unique_ptr<testing::StandInWindowManager> windowManager_;
};

class X11AppWindowsMinimisingX11 : public UnderStandIn<testing::StandInWindowManager::Kind::minimising> {};
class X11AppWindowsWithoutMinimiseX11 : public UnderStandIn<testing::StandInWindowManager::Kind::withoutMinimise> {};

// The window manager refuses the activation that wmctrl -a sends and
// un-minimises the window on the MapRaised it sends beside it; the app may
// as well map its window again. Either way the app is still hidden: its
// window goes again, and whoever follows the returns hears of it. Only a
// sent-away app's windows are watched, and only while it is away.
TEST_F(X11AppWindowsMinimisingX11, AHiddenAppsWindowBroughtBackWithoutAnActivationIsSentAwayAgain) {
    const TestWindowApp app(home(), {"100,100,400,300,cc3333"});
    const xcb_window_t window = app.windows()[0];
    ASSERT_TRUE(follows([&] { return wmState(window) == kNormalState; }));
    EXPECT_EQ(eventsAskedFor(window), XCB_EVENT_MASK_NO_EVENT) << "watched before it was sent away";
    ASSERT_TRUE(workspace_.hide(appOf(app)));
    ASSERT_TRUE(follows([&] { return wmState(window) == kIconicState && !viewable(window); }));

    xcb_connection_t* c = desktop_->connection();
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"wmctrl -a", [&] {
             testing::sendRootMessage(c, desktop_->root(), window, "_NET_ACTIVE_WINDOW", 2);
             xcb_map_window(c, window);
             const std::uint32_t above = XCB_STACK_MODE_ABOVE;
             xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
             xcb_flush(c);
         }},
        {"the app itself", [&] { app.showAgain(); }},
    };
    for (std::size_t i = 0; i < ways.size(); ++i) {
        ways[i].second();
        EXPECT_TRUE(follows([&] {
            return windowManager_->restores(window) == static_cast<int>(i + 1) && returns_.size() == i + 1 &&
                   wmState(window) == kIconicState && !viewable(window);
        })) << ways[i].first << ": restores " << windowManager_->restores(window) << ", returns " << returns_.size()
            << ", WM_STATE " << wmState(window);
    }
    EXPECT_TRUE(workspace_.isHidden(appOf(app)));

    ASSERT_TRUE(workspace_.unhide(appOf(app)));
    EXPECT_TRUE(follows([&] { return viewable(window) && wmState(window) == kNormalState; }));
    EXPECT_TRUE(follows([&] { return eventsAskedFor(window) == XCB_EVENT_MASK_NO_EVENT; }))
        << "still watched once shown: " << eventsAskedFor(window);
    app.showAgain();
    EXPECT_FALSE(follows([&] { return returns_.size() > ways.size(); }, std::chrono::milliseconds(300)))
        << "a shown app's window was taken for a return";
}

// Given back (Hide or Block turned off), a minimised window stays where
// the user finds it, and shown again (as a window manager that maps it
// before it names it active does) it is left alone: the app is no longer
// listed hidden and no return is told.
TEST_F(X11AppWindowsMinimisingX11, AGivenBackAppStaysMinimisedAndIsThenLeftAlone) {
    const TestWindowApp app(home(), {"100,100,400,300,cc3333"});
    const xcb_window_t window = app.windows()[0];
    ASSERT_TRUE(follows([&] { return wmState(window) == kNormalState; }));
    ASSERT_TRUE(workspace_.hide(appOf(app)));
    ASSERT_TRUE(follows([&] { return wmState(window) == kIconicState && !viewable(window); }));

    follower_->giveBack(appOf(app));
    EXPECT_FALSE(workspace_.isHidden(appOf(app)));
    EXPECT_FALSE(follows([&] { return viewable(window); }, std::chrono::milliseconds(300)))
        << "a minimised window came back by itself";
    app.showAgain();
    EXPECT_TRUE(follows([&] { return viewable(window) && wmState(window) == kNormalState; }));
    EXPECT_FALSE(follows([&] { return !viewable(window) || !returns_.empty(); }, std::chrono::milliseconds(700)))
        << "sent away again: on screen " << viewable(window) << ", returns " << returns_.size();
}

// No task list offers a withdrawn window: given back, it shows again.
TEST_F(X11AppWindowsWithoutMinimiseX11, AGivenBackAppsWithdrawnWindowShowsAgain) {
    const TestWindowApp app(home(), {"100,100,400,300,cc3333"});
    const xcb_window_t window = app.windows()[0];
    ASSERT_TRUE(follows([&] { return wmState(window) == kNormalState; }));
    ASSERT_TRUE(workspace_.hide(appOf(app)));
    ASSERT_TRUE(follows([&] { return !viewable(window) && wmState(window) == 0; }));

    follower_->giveBack(appOf(app));
    EXPECT_TRUE(follows([&] { return viewable(window) && wmState(window) == kNormalState; }))
        << "on screen " << viewable(window) << ", WM_STATE " << wmState(window);
    EXPECT_FALSE(workspace_.isHidden(appOf(app)));
}

// With no minimise among the allowed actions, no iconify request is sent:
// the window is withdrawn at once. The workspace may list an app hidden
// whose window still shows (a hide nothing here heard of, as Give up's
// hide of an app already listed hidden is); sending it away still works.
TEST_F(X11AppWindowsWithoutMinimiseX11, HidingWithdrawsAtOnceAndSendingAwayTakesWhatStillShows) {
    const TestWindowApp first(home(), {"100,100,400,300,cc3333"});
    const TestWindowApp second(home(), {"600,300,300,200,3333cc"});
    ASSERT_TRUE(follows([&] { return wmState(first.windows()[0]) == kNormalState; }));

    ASSERT_TRUE(workspace_.hide(appOf(first)));
    EXPECT_TRUE(follows([&] { return !viewable(first.windows()[0]) && wmState(first.windows()[0]) == 0; }))
        << "on screen " << viewable(first.windows()[0]) << ", WM_STATE " << wmState(first.windows()[0]);
    EXPECT_FALSE(windowManager_->ignoredMinimiseOf(first.windows()[0])) << "asked to iconify first";

    follower_.reset();
    ASSERT_TRUE(workspace_.hide(appOf(second)));
    followWithoutIconifyWait();
    ASSERT_TRUE(viewable(second.windows()[0]));
    follower_->sendAway(appOf(second));
    EXPECT_TRUE(follows([&] { return !viewable(second.windows()[0]); }));
    second.showAgain();
    EXPECT_TRUE(follows([&] {
        return windowManager_->manages(second.windows()[0]) == 2 && returns_ == std::vector<pid_t>{second.pid()} &&
               !viewable(second.windows()[0]);
    })) << "manages " << windowManager_->manages(second.windows()[0]) << ", returns " << returns_.size();
}

// The whole app on plain Xvfb: its delegate follows the workspace's
// requests, the real Focus controller enforces, the Qt panel challenges.
class FocusAppWindowsX11 : public testing::AppDelegateFixture {};

TEST_F(FocusAppWindowsX11, ABlockedAppInFrontIsSentAwayAndComesBackActiveOnceTheChallengeIsPassed) {
    const TestWindowApp app(home(), {"100,100,400,300,cc3333"});
    launch();
    ASSERT_NE(delegate->desktop(), nullptr) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    xcb_connection_t* c = delegate->desktop()->connection();
    const xcb_window_t window = app.windows()[0];
    FocusController& focus = delegate->state().focusControl().focus();
    focus.shield.config.blockedBundleIds = {app.bundleIdentifier()};
    focus.shield.config.mathProblems = 1;
    const auto panel = [&] { return dynamic_cast<QtChallengePresenter&>(focus.challenge->panel()).panel(); };

    platform::WorkspaceState(root()).setFrontmost(app.pid());
    ASSERT_TRUE(turnUntil([&] { return mapState(c, window) == XCB_MAP_STATE_UNMAPPED && panel() != nullptr; }))
        << "mapped: " << int(mapState(c, window)) << " panel: " << (panel() != nullptr)
        << " state: " << readRootFile("var/workspace.json").value_or("");
    EXPECT_EQ(focus.challenge->openKey(), "grant:" + app.bundleIdentifier());

    ChallengeView& view = panel()->view();
    const MathChallenge& math = focus.challenge->openRequest()->math;
    for (std::size_t i = 0; i < math.problems.size(); ++i) {
        QTest::keyClicks(view.answerFields()[i], QString::number(math.problems[i].answer()));
    }
    QTest::mouseClick(&view.submitButton(), Qt::LeftButton);
    EXPECT_TRUE(turnUntil([&] {
        return panel() == nullptr && mapState(c, window) == XCB_MAP_STATE_VIEWABLE && inputFocus(c) == window;
    })) << "mapped: " << int(mapState(c, window)) << " panel: " << (panel() != nullptr) << " focus: " << inputFocus(c)
        << " window: " << window << " state: " << readRootFile("var/workspace.json").value_or("");
}

// The panel for a blocked app comes above the other apps' windows, on every
// desktop, with the input focus, and takes typing from the keyboard.
TEST_F(FocusAppWindowsX11, ThePanelComesAboveOnEveryDesktopWithTheFocusAndTakesTyping) {
    const TestWindowApp other(home(), {"0,0,1280,1024,3333cc"});
    const TestWindowApp blocked(home(), {"100,100,400,300,cc3333"});
    launch();
    ASSERT_NE(delegate->desktop(), nullptr) << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    xcb_connection_t* c = delegate->desktop()->connection();
    FocusController& focus = delegate->state().focusControl().focus();
    focus.shield.config.blockedBundleIds = {blocked.bundleIdentifier()};
    focus.shield.config.mathProblems = 1;
    const auto panel = [&] { return dynamic_cast<QtChallengePresenter&>(focus.challenge->panel()).panel(); };

    platform::WorkspaceState(root()).setFrontmost(blocked.pid());
    ASSERT_TRUE(turnUntil([&] {
        return panel() != nullptr && mapState(c, static_cast<xcb_window_t>(panel()->winId())) == XCB_MAP_STATE_VIEWABLE;
    }));
    const auto window = static_cast<xcb_window_t>(panel()->winId());
    EXPECT_EQ(testing::cardinalProperty(c, window, "_NET_WM_DESKTOP"), 0xFFFFFFFFu);
    EXPECT_TRUE(turnUntil([&] {
        const std::vector<xcb_window_t> order = stackingOrder(c, delegate->desktop()->root());
        const auto above = std::ranges::find(order, window);
        const auto below = std::ranges::find(order, other.windows()[0]);
        return above != order.end() && below != order.end() && above > below;
    })) << "the panel is not above the other app's window";
    ASSERT_TRUE(turnUntil([&] { return inputFocus(c) == window; })) << "focus: " << inputFocus(c);

    QLineEdit* field = panel()->view().answerFields()[0];
    const QPoint centre = field->mapToGlobal(field->rect().center());
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, delegate->desktop()->root(),
                        static_cast<std::int16_t>(centre.x()), static_cast<std::int16_t>(centre.y()), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // Keycodes 10 to 19 are the digits 1 … 9, 0 on the server's default map.
    for (const std::uint8_t key : {std::uint8_t{13}, std::uint8_t{11}}) {
        xcb_test_fake_input(c, XCB_KEY_PRESS, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_KEY_RELEASE, key, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    xcb_flush(c);
    EXPECT_TRUE(turnUntil([&] { return panel() != nullptr && panel()->view().answerFields()[0]->text() == "42"; }))
        << "typed: " << (panel() ? panel()->view().answerFields()[0]->text().toStdString() : "(closed)");
}

} // namespace
} // namespace qvn
