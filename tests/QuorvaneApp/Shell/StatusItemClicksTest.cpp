// Real (XTEST) clicks on the status strip on a real X server, bare and under
// openbox, while the popover is shown: the popover has the pointer then, so
// the press that closes it never reaches the strip. Under openbox the strip
// is a panel, which the user cannot minimise: plain openbox has no taskbar
// that would bring it back.

#include "Shell/AppDelegateFixture.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "TestWindows.hpp"

#include <QGuiApplication>
#include <QPoint>
#include <QWidget>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace qvn {
namespace {

using testing::visibleTopLevel;

constexpr std::uint8_t kLeft = 1;
constexpr std::uint8_t kRight = 3;
// WM_STATE and WM_CHANGE_STATE.
constexpr std::uint32_t kNormalState = 1;
constexpr std::uint32_t kIconicState = 3;

class StatusItemClicksX11 : public testing::AppDelegateFixture {
protected:
    void SetUp() override {
        AppDelegateFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        desktop_ = X11Desktop::connect();
        ASSERT_NE(desktop_, nullptr) << "no X server";
    }

    void TearDown() override {
        AppDelegateFixture::TearDown();
        desktop_.reset();
    }

    void click(QPoint at, std::uint8_t button) const {
        xcb_connection_t* c = desktop_->connection();
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, desktop_->root(),
                            static_cast<std::int16_t>(at.x()), static_cast<std::int16_t>(at.y()), 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    void expectARightClickOverThePopoverOpensTheMenu() {
        launch();
        QWidget* strip = visibleTopLevel("statusStrip");
        ASSERT_NE(strip, nullptr);
        const QPoint onStrip = strip->frameGeometry().center();

        click(onStrip, kLeft);
        ASSERT_TRUE(turnUntil([] { return visibleTopLevel("popover") != nullptr; })) << "a left click opens the popover";

        click(onStrip, kRight);
        EXPECT_TRUE(turnUntil([] { return visibleTopLevel("statusMenu") != nullptr; }))
            << "a right click over the shown popover opens the menu";
        EXPECT_EQ(visibleTopLevel("popover"), nullptr);
    }

    std::shared_ptr<X11Desktop> desktop_;
};

TEST_F(StatusItemClicksX11, ARightClickWhileThePopoverIsShownOpensTheMenu) {
    expectARightClickOverThePopoverOpensTheMenu();
}

class StatusItemClicksOpenboxX11 : public testing::WithOpenbox<StatusItemClicksX11> {};

TEST_F(StatusItemClicksOpenboxX11, ARightClickWhileThePopoverIsShownOpensTheMenu) {
    expectARightClickOverThePopoverOpensTheMenu();
}

// The request to minimise the strip goes out just before the same request
// for a plain window: once that one is minimised, openbox has dealt with
// both.
TEST_F(StatusItemClicksOpenboxX11, TheStripCannotBeMinimisedAndStillTakesClicks) {
    xcb_connection_t* c = desktop_->connection();
    const auto wmState = [&](const QWidget& widget) {
        return testing::cardinalProperty(c, static_cast<xcb_window_t>(widget.winId()), "WM_STATE");
    };
    launch();
    QWidget* strip = visibleTopLevel("statusStrip");
    ASSERT_NE(strip, nullptr);
    const auto stripWindow = static_cast<xcb_window_t>(strip->winId());
    ASSERT_TRUE(turnUntil([&] { return wmState(*strip) == kNormalState; })) << "openbox manages the strip";
    const std::vector<std::uint32_t> allowed = xcb::cardinals(
        xcb::property(c, xcb::askProperty(c, stripWindow, testing::internAtom(c, "_NET_WM_ALLOWED_ACTIONS"), 64)).get());
    EXPECT_EQ(std::ranges::count(allowed, testing::internAtom(c, "_NET_WM_ACTION_MINIMIZE")), 0);
    EXPECT_EQ(testing::cardinalProperty(c, stripWindow, "_NET_WM_DESKTOP"), 0xFFFFFFFFU) << "on every desktop";

    QWidget plain;
    plain.resize(200, 100);
    plain.show();
    ASSERT_TRUE(turnUntil([&] { return wmState(plain) == kNormalState; }));
    testing::sendRootMessage(c, desktop_->root(), stripWindow, "WM_CHANGE_STATE", kIconicState);
    testing::sendRootMessage(c, desktop_->root(), static_cast<xcb_window_t>(plain.winId()), "WM_CHANGE_STATE",
                             kIconicState);
    ASSERT_TRUE(turnUntil([&] { return wmState(plain) == kIconicState; })) << "openbox minimises a plain window";
    EXPECT_EQ(wmState(*strip), kNormalState);

    click(strip->frameGeometry().center(), kLeft);
    EXPECT_TRUE(turnUntil([] { return visibleTopLevel("popover") != nullptr; })) << "a left click opens the popover";
}

} // namespace
} // namespace qvn
