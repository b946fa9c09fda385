// The first-run setup of a new user's launch on a real X server, bare and
// under openbox: it opens in front of the dashboard with the keyboard, and
// stays there when the dashboard is brought up again as the menu does.
// Under openbox the sheets stay with the dashboard: the window manager
// offers neither minimise nor maximise on them, and its close button does
// what the sheet's Escape does, or is not there.

#include "Shell/AppDelegateFixture.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "TestWindows.hpp"

#include <QApplication>
#include <QDialog>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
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

class LaunchSheetX11 : public testing::AppDelegateFixture {
protected:
    void SetUp() override {
        AppDelegateFixture::SetUp();
        if (HasFatalFailure()) return;
        desktop_ = X11Desktop::connect();
        ASSERT_NE(desktop_, nullptr) << "no X server";
    }

    void TearDown() override {
        AppDelegateFixture::TearDown();
        desktop_.reset();
    }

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

    std::shared_ptr<X11Desktop> desktop_;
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
        EXPECT_FALSE(offers(sheet, "_NET_WM_ACTION_MINIMIZE")) << name;
        EXPECT_FALSE(offers(sheet, "_NET_WM_ACTION_MAXIMIZE_HORZ")) << name;
        EXPECT_FALSE(offers(sheet, "_NET_WM_ACTION_MAXIMIZE_VERT")) << name;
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

} // namespace
} // namespace qvn
