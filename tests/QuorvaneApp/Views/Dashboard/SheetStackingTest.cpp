// The first-run setup of a new user's launch on a real X server, bare and
// under openbox: it opens in front of the dashboard with the keyboard, and
// stays there when the dashboard is brought up again as the menu does.
// Under openbox the sheets stay with the dashboard: the window manager
// offers neither minimise nor maximise on those it frames, and its close
// button does what the sheet's Escape does, or is not there. Under every
// window manager users run, a sheet opened at launch stays with the
// dashboard whatever other clients ask of either (as xdotool and wmctrl
// do), is not ended by being put away, and sits centred on the dashboard's content whatever frames they
// draw; the setup, which refuses dismissal, gets no frame at all.

#include "Shell/AppOnX11Fixture.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "TestWindows.hpp"

#include <QApplication>
#include <QDialog>
#include <QPoint>
#include <QPointer>
#include <QRect>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace qvn {
namespace {

// The top-level windows bottom to top: the window manager's list where one
// keeps it (it frames the clients), the root's children otherwise.
std::vector<xcb_window_t> stacking(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t list = testing::internAtom(c, "_NET_CLIENT_LIST_STACKING");
    if (std::vector<std::uint32_t> managed = xcb::cardinals(xcb::property(c, xcb::askProperty(c, root, list, 4096)).get());
        !managed.empty()) {
        return {managed.begin(), managed.end()};
    }
    return testing::stackingOrder(c, root);
}

std::vector<std::uint32_t> listProperty(xcb_connection_t* c, xcb_window_t window, const char* name) {
    return xcb::cardinals(xcb::property(c, xcb::askProperty(c, window, testing::internAtom(c, name), 64)).get());
}

QDialog* shownSheet() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) return dialog;
    }
    return nullptr;
}

class LaunchSheetX11 : public testing::AppOnX11Fixture {
protected:
    // The setup is stacked above the dashboard and has the input focus.
    bool setupInFront() const {
        const QDialog* sheet = shownSheet();
        const QWidget* dashboard = delegate->dashboard();
        if (!sheet || !dashboard || !dashboard->isVisible()) return false;
        const std::vector<xcb_window_t> order = stacking(desktop_->connection(), desktop_->root());
        const auto above = std::ranges::find(order, static_cast<xcb_window_t>(sheet->winId()));
        const auto below = std::ranges::find(order, static_cast<xcb_window_t>(dashboard->winId()));
        return above != order.end() && below != order.end() && above > below &&
               testing::inputFocus(desktop_->connection()) == sheet->winId();
    }

    std::string seen() const {
        std::ostringstream text;
        text << "sheet " << (shownSheet() ? shownSheet()->winId() : 0) << ", dashboard "
             << (delegate->dashboard() ? delegate->dashboard()->winId() : 0) << ", focus "
             << testing::inputFocus(desktop_->connection()) << ", bottom to top:";
        for (const xcb_window_t window : stacking(desktop_->connection(), desktop_->root())) text << ' ' << window;
        return text.str();
    }

    void expectSetupInFrontAtLaunchAndAfterReopening() {
        launch({});
        ASSERT_TRUE(turnUntil([&] { return setupInFront(); })) << seen();
        EXPECT_EQ(shownSheet()->windowTitle(), "Quorvane");
        delegate->showDashboard();
        EXPECT_TRUE(turnUntil([&] { return setupInFront(); })) << "after the dashboard came up again: " << seen();
    }

};

TEST_F(LaunchSheetX11, TheSetupOpensInFrontOfTheDashboardWithTheKeyboardAndStaysThere) {
    expectSetupInFrontAtLaunchAndAfterReopening();
}

class LaunchSheetOpenboxX11 : public testing::WithOpenbox<LaunchSheetX11> {};

TEST_F(LaunchSheetOpenboxX11, TheSetupOpensInFrontOfTheDashboardWithTheKeyboardAndStaysThere) {
    expectSetupInFrontAtLaunchAndAfterReopening();
}

TEST_F(LaunchSheetOpenboxX11, SheetsStayWithTheDashboardAndCloseOnlyAsTheyAllow) {
    xcb_connection_t* c = desktop_->connection();
    const auto allowed = [&](const QDialog& sheet) {
        return listProperty(c, static_cast<xcb_window_t>(sheet.winId()), "_NET_WM_ALLOWED_ACTIONS");
    };
    const auto offers = [&](const QDialog& sheet, const char* action) {
        return std::ranges::count(allowed(sheet), testing::internAtom(c, action)) > 0;
    };
    const auto expectStaysWithTheDashboard = [&](const QDialog& sheet, const char* name) {
        ASSERT_TRUE(turnUntil([&] { return !allowed(sheet).empty(); })) << name << " never managed";
        EXPECT_EQ(testing::cardinalProperty(c, static_cast<xcb_window_t>(sheet.winId()), "WM_TRANSIENT_FOR"),
                  delegate->dashboard()->winId())
            << name;
        // Window managers place a menu-type window freely: the sheet asks
        // for its place on the dashboard.
        const QWidget& dashboard = *delegate->dashboard();
        EXPECT_TRUE(turnUntil([&] {
            return (sheet.frameGeometry().center() - dashboard.frameGeometry().center()).manhattanLength() < 30;
        })) << name << " centred on the dashboard: sheet at " << sheet.frameGeometry().x() << ", "
            << sheet.frameGeometry().y() << ", dashboard at " << dashboard.frameGeometry().x() << ", "
            << dashboard.frameGeometry().y();
    };
    const auto frameTop = [&](const QDialog& sheet) {
        const std::vector<std::uint32_t> extents =
            listProperty(c, static_cast<xcb_window_t>(sheet.winId()), "_NET_FRAME_EXTENTS");
        return extents.size() == 4 ? extents[2] : 0;
    };

    // The setup has no way out but its own: no frame, so no button.
    launch({});
    ASSERT_TRUE(turnUntil([&] { return setupInFront(); })) << seen();
    QDialog& setup = *shownSheet();
    expectStaysWithTheDashboard(setup, "setup");
    EXPECT_EQ(frameTop(setup), 0U);

    delegate->state().dashboard().hideSetup();
    ASSERT_TRUE(turnUntil([] { return shownSheet() == nullptr; }));
    delegate->state().dashboard().showTour();
    ASSERT_TRUE(turnUntil([] { return shownSheet() != nullptr; }));
    QDialog& tour = *shownSheet();
    expectStaysWithTheDashboard(tour, "tour");
    EXPECT_FALSE(offers(tour, "_NET_WM_ACTION_MINIMIZE"));
    EXPECT_FALSE(offers(tour, "_NET_WM_ACTION_MAXIMIZE_HORZ"));
    EXPECT_FALSE(offers(tour, "_NET_WM_ACTION_MAXIMIZE_VERT"));
    EXPECT_GT(frameTop(tour), 0U) << "the tour keeps its title bar";
    EXPECT_TRUE(offers(tour, "_NET_WM_ACTION_CLOSE"));

    // Its close button does what Escape does: the tour closes, seen.
    testing::sendRootMessage(c, desktop_->root(), static_cast<xcb_window_t>(tour.winId()), "_NET_CLOSE_WINDOW",
                             XCB_CURRENT_TIME, 2);
    EXPECT_TRUE(turnUntil([&] { return shownSheet() == nullptr; }));
    EXPECT_FALSE(delegate->state().dashboard().tourVisible().value());
    EXPECT_EQ(delegate->state().session().config().value().tourSeenVersion, "3.0");
    EXPECT_TRUE(delegate->dashboard()->isVisible()) << "the dashboard stays";
}

// ICCCM's WM_CHANGE_STATE asks for this state to minimise a window.
constexpr std::uint32_t kIconicState = 3;

// The window manager's word on a window: mapped (its frame too).
bool viewable(xcb_connection_t* c, const QWidget& window) {
    const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(
        c, xcb_get_window_attributes(c, static_cast<xcb_window_t>(window.winId())), xcb_get_window_attributes_reply);
    return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
}

// Where the server has a window's content, in root coordinates.
QRect contentOnScreen(xcb_connection_t* c, xcb_window_t root, const QWidget& window) {
    const auto window_ = static_cast<xcb_window_t>(window.winId());
    const auto geometry = xcb::reply<xcb_get_geometry_reply_t>(c, xcb_get_geometry(c, window_), xcb_get_geometry_reply);
    const auto origin = xcb::reply<xcb_translate_coordinates_reply_t>(
        c, xcb_translate_coordinates(c, window_, root, 0, 0), xcb_translate_coordinates_reply);
    if (!geometry || !origin) return {};
    return {origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

class LaunchSheetOnDesktop : public LaunchSheetX11 {
protected:
    xcb_window_t id(const QWidget& window) const { return static_cast<xcb_window_t>(window.winId()); }

    // The sheet opened at launch is shown above the shown dashboard,
    // centred on its content.
    bool sheetWithDashboard() const {
        xcb_connection_t* c = desktop_->connection();
        const QDialog* sheet = shownSheet();
        const QWidget* dashboard = delegate->dashboard();
        if (!sheet || !dashboard || !viewable(c, *sheet) || !viewable(c, *dashboard)) return false;
        const std::vector<xcb_window_t> order = stacking(c, desktop_->root());
        const auto above = std::ranges::find(order, id(*sheet));
        const auto below = std::ranges::find(order, id(*dashboard));
        const QPoint offset = contentOnScreen(c, desktop_->root(), *sheet).center() -
                              contentOnScreen(c, desktop_->root(), *dashboard).center();
        return above != order.end() && below != order.end() && above > below && offset.manhattanLength() <= 1;
    }

    std::string where() const {
        xcb_connection_t* c = desktop_->connection();
        std::ostringstream text;
        text << seen();
        for (const QWidget* window : std::vector<const QWidget*>{shownSheet(), delegate->dashboard()}) {
            if (!window) continue;
            const QRect content = contentOnScreen(c, desktop_->root(), *window);
            text << "; " << window->winId() << (viewable(c, *window) ? " viewable" : " not viewable") << " at "
                 << content.x() << ", " << content.y() << ", " << content.width() << " x " << content.height();
        }
        return text.str();
    }

    // The first-run setup refuses dismissal: the window manager puts no
    // frame around it, so neither a title bar nor a close button, and it
    // sits above the dashboard like any sheet.
    void expectTheSetupWithoutFrame() {
        launch({});
        ASSERT_TRUE(turnUntil([&] { return sheetWithDashboard(); })) << "at launch: " << where();
        const xcb_window_t setup = id(*shownSheet());
        std::vector<std::uint32_t> extents;
        ASSERT_TRUE(turnUntil([&] {
            extents = listProperty(desktop_->connection(), setup, "_NET_FRAME_EXTENTS");
            return extents.size() == 4;
        })) << "never framed: "
            << where();
        EXPECT_EQ(extents, (std::vector<std::uint32_t>{0, 0, 0, 0})) << "left, right, top, bottom";
    }

    // What xdotool and wmctrl ask of the window manager, and what shows
    // after: each sheet opened at launch (Backpack, the tour, the setup)
    // comes back with the dashboard, the same sheet, and the tour is not
    // taken as seen.
    void expectEverySheetToStayWithTheDashboard() {
        const std::vector<std::pair<const char*, std::map<std::string, std::string>>> sheets{
            {"backpack", {{"QVN_SKIP_SETUP", "1"}, {"QVN_SMOKE_TAB", "Timer"}, {"QVN_SMOKE_SHEET", "backpack"}}},
            {"tour", {{"QVN_SKIP_SETUP", "1"}, {"QVN_SMOKE_SHEET", "tour"}}},
            {"setup", {}},
        };
        for (const auto& [name, variables] : sheets) {
            SCOPED_TRACE(name);
            expectTheSheetToStayWithTheDashboard(variables);
            EXPECT_EQ(delegate->state().session().config().value().tourSeenVersion, "");
        }
    }

    void expectTheSheetToStayWithTheDashboard(const std::map<std::string, std::string>& variables) {
        xcb_connection_t* c = desktop_->connection();
        const xcb_window_t root = desktop_->root();
        launch(variables);
        ASSERT_TRUE(turnUntil([&] { return sheetWithDashboard(); })) << "at launch: " << where();
        // Followed weakly: a sheet taken as ended is gone.
        const QPointer<QDialog> shownOrHiddenSheet = shownSheet();
        const xcb_window_t sheet = id(*shownOrHiddenSheet);
        const xcb_window_t dashboard = id(*delegate->dashboard());
        const auto raise = [&](xcb_window_t window) {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            xcb_flush(c);
        };
        const auto minimise = [&](xcb_window_t window) {
            testing::sendRootMessage(c, root, window, "WM_CHANGE_STATE", kIconicState);
        };
        const auto activate = [&](xcb_window_t window) {
            testing::sendRootMessage(c, root, window, "_NET_ACTIVE_WINDOW", 2, XCB_CURRENT_TIME);
        };
        struct Case {
            const char* name;
            std::function<void()> act;
        };
        const std::vector<Case> cases{
            {"the dashboard raised", [&] { raise(dashboard); }},
            {"the dashboard activated", [&] { activate(dashboard); }},
            {"the sheet minimised", [&] { minimise(sheet); }},
            {"the dashboard minimised and activated again",
             [&] {
                 // Asked again each half second while it shows, as a user
                 // minimises again: a busy window manager may still be
                 // finishing the step before.
                 auto asked = std::chrono::steady_clock::time_point{};
                 EXPECT_TRUE(turnUntil([&] {
                     const bool gone = !viewable(c, *delegate->dashboard()) && (!shownOrHiddenSheet || !viewable(c, *shownOrHiddenSheet));
                     if (!gone && std::chrono::steady_clock::now() - asked > std::chrono::milliseconds(500)) {
                         minimise(dashboard);
                         asked = std::chrono::steady_clock::now();
                     }
                     return gone;
                 })) << "the sheet goes with the dashboard: " << where();
                 activate(dashboard);
             }},
        };
        for (const Case& step : cases) {
            step.act();
            EXPECT_TRUE(turnUntil([&] { return sheetWithDashboard() && shownSheet() == shownOrHiddenSheet.data(); }))
                << step.name << ": " << where();
        }
    }
};

template <testing::WindowManagerKind Kind>
using LaunchSheetUnder = testing::WithWindowManager<LaunchSheetOnDesktop, Kind>;

class LaunchSheetStaysOpenboxX11 : public LaunchSheetUnder<testing::WindowManagerKind::Openbox> {};
class LaunchSheetStaysIcewmX11 : public LaunchSheetUnder<testing::WindowManagerKind::Icewm> {};
class LaunchSheetStaysFluxboxX11 : public LaunchSheetUnder<testing::WindowManagerKind::Fluxbox> {};
class LaunchSheetStaysXfwm4X11 : public LaunchSheetUnder<testing::WindowManagerKind::Xfwm4> {};

TEST_F(LaunchSheetStaysOpenboxX11, EverySheetComesBackWithTheDashboardAboveIt) {
    expectEverySheetToStayWithTheDashboard();
}

TEST_F(LaunchSheetStaysOpenboxX11, TheSetupHasNoFrame) {
    expectTheSetupWithoutFrame();
}

TEST_F(LaunchSheetStaysIcewmX11, EverySheetComesBackWithTheDashboardAboveIt) {
    expectEverySheetToStayWithTheDashboard();
}

TEST_F(LaunchSheetStaysIcewmX11, TheSetupHasNoFrame) {
    expectTheSetupWithoutFrame();
}

TEST_F(LaunchSheetStaysFluxboxX11, EverySheetComesBackWithTheDashboardAboveIt) {
    expectEverySheetToStayWithTheDashboard();
}

TEST_F(LaunchSheetStaysFluxboxX11, TheSetupHasNoFrame) {
    expectTheSetupWithoutFrame();
}

TEST_F(LaunchSheetStaysXfwm4X11, EverySheetComesBackWithTheDashboardAboveIt) {
    expectEverySheetToStayWithTheDashboard();
}

TEST_F(LaunchSheetStaysXfwm4X11, TheSetupHasNoFrame) {
    expectTheSetupWithoutFrame();
}

} // namespace
} // namespace qvn
