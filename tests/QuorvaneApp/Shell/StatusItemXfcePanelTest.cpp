// The tray icon in Xfce's panel under xfwm4, right-clicked as a user does
// (XTEST): the panel shows the menu the icon exports, for it never tells the
// app of a right click, and the entries a user picks there with the keys
// act. The panel runs on the suite's own session bus (ctest runs
// "…SessionBusX11" suites under dbus-run-session).

#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "Shell/AppOnX11Fixture.hpp"
#include "TestKeyboard.hpp"
#include "TestWindows.hpp"
#include "XfcePanel.hpp"
#include "support/PrivateHelper.hpp"

#include <QApplication>
#include <QDBusConnection>
#include <QGuiApplication>
#include <QMenu>
#include <QObject>
#include <QPoint>
#include <QScreen>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <set>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using testing::visibleTopLevel;

class StatusItemUnderXfcePanel : public testing::AppOnX11Fixture {
protected:
    void SetUp() override {
        AppOnX11Fixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session, as ctest does";
        panel_ = std::make_unique<testing::XfcePanel>();
        ASSERT_TRUE(panel_->hostsItems()) << "Xfce's panel hosts StatusNotifierItems";
        preferTray = true;
    }

    void TearDown() override {
        AppOnX11Fixture::TearDown();
        panel_.reset();
    }

    xcb_connection_t* connection() const { return desktop_->connection(); }

    // The menu the icon holds for the panel: the app's only menu until a
    // right click of its own builds one.
    static QMenu* exportedMenu() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->objectName() == "statusMenu") return menu;
        }
        return nullptr;
    }

    // The shown windows that no window manager handles: menus, of any
    // client.
    std::set<xcb_window_t> shownPopups() const {
        std::set<xcb_window_t> popups;
        for (const xcb_window_t window : testing::stackingOrder(connection(), desktop_->root())) {
            const auto attributes = xcb::reply<xcb_get_window_attributes_reply_t>(
                connection(), xcb_get_window_attributes(connection(), window), xcb_get_window_attributes_reply);
            if (attributes && attributes->override_redirect && attributes->map_state == XCB_MAP_STATE_VIEWABLE) {
                popups.insert(window);
            }
        }
        return popups;
    }

    void rightClick(QPoint at) const {
        xcb_test_fake_input(connection(), XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, desktop_->root(),
                            static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()), 0);
        xcb_test_fake_input(connection(), XCB_BUTTON_PRESS, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(connection(), XCB_BUTTON_RELEASE, 3, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(connection());
    }

    // The icon sits at the start of the panel, which runs along the bottom
    // edge; a right click beside it opens the panel's own menu, which
    // Escape closes. True once the panel has asked the app for its menu
    // and shows a new popup.
    bool rightClickTheIcon() {
        QMenu* menu = exportedMenu();
        if (menu == nullptr) return false;
        int asked = 0;
        const QMetaObject::Connection counting = QObject::connect(menu, &QMenu::aboutToShow, [&] { ++asked; });
        const int y = QGuiApplication::primaryScreen()->geometry().bottom() - 15;
        bool shown = false;
        for (int x = 6; x < 120 && !shown; x += 12) {
            const std::set<xcb_window_t> before = shownPopups();
            rightClick({x, y});
            shown = turnUntil([&] { return asked > 0; }, 5s) && turnUntil([&] {
                        return std::ranges::any_of(shownPopups(), [&](xcb_window_t w) { return !before.contains(w); });
                    });
            if (!shown) {
                testing::pressKey(connection(), testing::kKeyEscape);
                turnUntil([&] { return shownPopups() == before; }, 2s);
            }
        }
        QObject::disconnect(counting);
        return shown;
    }

    std::unique_ptr<testing::XfcePanel> panel_;
};

class StatusItemXfcePanelSessionBusX11
    : public testing::WithWindowManager<StatusItemUnderXfcePanel, testing::WindowManagerKind::Xfwm4> {};

TEST_F(StatusItemXfcePanelSessionBusX11, TheRightClickedIconShowsTheAppsMenuWhoseEntriesAct) {
    launch();
    ASSERT_TRUE(rightClickTheIcon()) << "the panel shows the app's menu on a right click on its icon";
    EXPECT_EQ(visibleTopLevel("statusMenu"), nullptr) << "and the app shows none of its own beside it";
    // Past the status line, which cannot be chosen, and Timer: Forever.
    testing::pressKey(connection(), testing::kKeyDown);
    testing::pressKey(connection(), testing::kKeyDown);
    testing::pressKey(connection(), testing::kKeyReturn);
    EXPECT_TRUE(turnUntil([&] { return delegate->state().session().snapshot().value().forever(); }))
        << "Forever, chosen in the panel's menu, starts a session";
    EXPECT_TRUE(turnUntil([] { return testing::pmsetSleepDisabled() == "1"; }));

    ASSERT_TRUE(rightClickTheIcon()) << "again";
    testing::pressKey(connection(), testing::kKeyEnd);
    testing::pressKey(connection(), testing::kKeyReturn);
    // The host's choice reaches the action through Qt's queue.
    EXPECT_TRUE(turnUntil([&] { return finished; })) << "the app quits";
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0") << "Quit, chosen in the panel's menu, gives sleep back";
}

} // namespace
} // namespace qvn
