// Real (XTEST) clicks on the status strip on a real X server, bare and under
// openbox, while the popover is shown: the popover has the pointer then, so
// the press that closes it never reaches the strip.

#include "Shell/AppDelegateFixture.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "TestWindows.hpp"

#include <QGuiApplication>
#include <QPoint>
#include <QWidget>

#include <xcb/xtest.h>

#include <gtest/gtest.h>

#include <memory>

namespace qvn {
namespace {

using testing::visibleTopLevel;

constexpr std::uint8_t kLeft = 1;
constexpr std::uint8_t kRight = 3;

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

} // namespace
} // namespace qvn
