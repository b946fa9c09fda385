// The first-run setup of a new user's launch on a real X server, bare and
// under openbox: it opens in front of the dashboard with the keyboard, and
// stays there when the dashboard is brought up again as the menu does.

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

} // namespace
} // namespace qvn
