// Ice over a real test app's windows on a real X server, as a user meets
// it: the whole shell with the real sampler freezes the app, the overlay
// reads the X11 desktop and lays its override-redirect windows over the
// app's windows, and a real (XTEST) click on the pill resumes the app.
// Under each window manager users run, the ice goes back above its window
// however that window is raised.

#include "Shell/AppOnX11Fixture.hpp"
#include "QuorvaneApp/Views/Frost/FrostPillPanel.hpp"
#include "QuorvaneApp/Views/Frost/FrostWindow.hpp"
#include "QuorvaneApp/State/Frost/FrostOverlayController.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QuorvaneApp/Desktop/XcbReplies.hpp"
#include "QVNCore/Async/Task.hpp"
#include "TestWindows.hpp"
#include "platform/Libproc.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xtest.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace qvn {
namespace {

const QColor kPlain(0xcc, 0x33, 0x33);

bool stopped(pid_t pid) {
    platform::BsdShortInfo info{};
    return platform::proc_pidinfo(pid, platform::PROC_PIDT_SHORTBSDINFO, 0, &info, sizeof info) == sizeof info &&
           info.pbsi_status == platform::kRunStateStopped;
}

template <class Window>
std::vector<Window*> shown() {
    std::vector<Window*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = dynamic_cast<Window*>(widget); window != nullptr && window->isVisible()) {
            windows.push_back(window);
        }
    }
    return windows;
}

QImage grab(const std::string& fileName) {
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    std::filesystem::create_directories(QVN_TEST_OUTPUT_DIR);
    screen.save(QString::fromStdString(std::string(QVN_TEST_OUTPUT_DIR "/") + fileName));
    return screen;
}

class FrostDesktopX11 : public testing::AppOnX11Fixture {
protected:
    // The shell launched, with its dashboard out of the test windows' way.
    void launchAside() {
        launch();
        ASSERT_TRUE(turnUntil([&] { return delegate->dashboard() != nullptr && delegate->dashboard()->isVisible(); }));
        delegate->dashboard()->hide();
        turn();
    }

    SampledApp sampled(const testing::TestWindowApp& app) const {
        SampledApp sample;
        sample.name = app.name();
        sample.kind = "app";
        sample.processCount = 1;
        sample.pids = {app.pid()};
        return sample;
    }

    void freeze(const testing::TestWindowApp& app) {
        const auto handle = spawn(executor, delegate->state().workload().freeze(sampled(app)));
        ASSERT_TRUE(turnUntil([&] { return handle.isDone(); }));
        ASSERT_TRUE(stopped(app.pid()));
    }

    // A real button press and release at a root position.
    void click(QPoint at) const {
        xcb_connection_t* c = desktop_->connection();
        const auto x = static_cast<std::int16_t>(at.x());
        const auto y = static_cast<std::int16_t>(at.y());
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, desktop_->root(), x, y, 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    // Raises the frozen window's frame as `xdotool windowraise` does (a
    // restack of the root's child: icewm and fluxbox frames take it
    // straight, other window managers are asked), then the window itself;
    // the ice and its pill come back above it each time.
    void expectIceAboveItsWindowHoweverRaised() {
        launchAside();
        const testing::TestWindowApp app(home(), {"100,100,400,300,cc3333"});
        xcb_connection_t* c = desktop_->connection();
        const xcb_window_t window = app.windows().front();
        ASSERT_TRUE(turnUntil([&] {
            return testing::rootChildOf(c, window) != window && testing::listedByWindowManager(c, desktop_->root(), window);
        })) << "never framed and listed";
        freeze(app);
        ASSERT_TRUE(turnUntil([] { return shown<FrostWindow>().size() == 1 && shown<FrostPillPanel>().size() == 1; }));
        const auto ice = static_cast<xcb_window_t>(shown<FrostWindow>().front()->winId());
        const auto pill = static_cast<xcb_window_t>(shown<FrostPillPanel>().front()->winId());
        const xcb_window_t frame = testing::rootChildOf(c, window);
        const auto place = [&](xcb_window_t child) {
            const std::vector<xcb_window_t> order = testing::stackingOrder(c, desktop_->root());
            return std::ranges::find(order, child) - order.begin();
        };
        const auto iceOnTop = [&] { return place(frame) < place(ice) && place(ice) < place(pill); };
        ASSERT_TRUE(turnUntil(iceOnTop)) << "the ice over its window at first";
        // The window manager places the window where it likes.
        const auto origin = xcb::reply<xcb_translate_coordinates_reply_t>(
            c, xcb_translate_coordinates(c, window, desktop_->root(), 0, 0), xcb_translate_coordinates_reply);
        ASSERT_NE(origin, nullptr);
        const QPoint centre(origin->dst_x + 200, origin->dst_y + 150);

        for (const xcb_window_t raised : {frame, window, frame}) {
            const std::uint32_t above = XCB_STACK_MODE_ABOVE;
            xcb_configure_window(c, raised, XCB_CONFIG_WINDOW_STACK_MODE, &above);
            xcb_flush(c);
            EXPECT_TRUE(turnUntil(iceOnTop)) << (raised == frame ? "frame" : "window") << " raised";
            EXPECT_TRUE(turnUntil([&] { return grab("frost-raised.png").pixelColor(centre) != kPlain; }))
                << "ice at the window's centre";
        }
    }

};

TEST_F(FrostDesktopX11, FrozenAppsWindowsGetIceOnTheirVisiblePartsAndThePillOnTheLargerResumesIt) {
    launchAside();
    const testing::TestWindowApp app(home(), {"100,100,400,300,cc3333", "600,150,500,400,cc3333"});
    // Another app's window over the right half of the first.
    const testing::TestWindowApp other(home(), {"300,100,200,300,3333cc"});
    freeze(app);

    ASSERT_TRUE(turnUntil([] { return shown<FrostWindow>().size() == 2 && shown<FrostPillPanel>().size() == 1; }));
    std::vector<QRect> iced;
    for (const FrostWindow* ice : shown<FrostWindow>()) iced.push_back(ice->geometry());
    EXPECT_THAT(iced, ::testing::UnorderedElementsAre(QRect(100, 100, 400, 300), QRect(600, 150, 500, 400)));
    const QRect pill = shown<FrostPillPanel>().front()->geometry();
    EXPECT_TRUE(QRect(600, 150, 500, 400).contains(pill)) << "the pill sits on the larger window";

    QImage screen;
    ASSERT_TRUE(turnUntil([&] {
        screen = grab("frost-frozen.png");
        return screen.pixelColor(200, 250) != kPlain;
    })) << "ice at the window's centre";
    EXPECT_EQ(screen.pixelColor(400, 250), QColor(0x33, 0x33, 0xcc)) << "no ice over the window in front";
    EXPECT_EQ(screen.pixelColor(50, 300), screen.pixelColor(50, 900)) << "nothing beside the windows";

    // The ice lets clicks through to the frozen window, which sees them
    // once it runs again.
    click({200, 250});
    click(pill.center());
    ASSERT_TRUE(turnUntil([&] { return !stopped(app.pid()); })) << "the pill resumes the app";
    EXPECT_TRUE(testing::waitUntil([&] { return app.presses() == std::vector<std::string>{"press 0 100 150"}; }));
    executor.advance(kFrostMeltSafetyClose);
    ASSERT_TRUE(turnUntil([] { return shown<FrostWindow>().empty() && shown<FrostPillPanel>().empty(); }));
    EXPECT_TRUE(turnUntil([&] { return grab("frost-thawed.png").pixelColor(200, 250) == kPlain; }));
}

TEST_F(FrostDesktopX11, QuittingWithIceShownLeavesNoWindowOfOursAndTheAppRunning) {
    launchAside();
    const testing::TestWindowApp app(home(), {"100,100,400,300,cc3333"});
    freeze(app);
    ASSERT_TRUE(turnUntil([] { return shown<FrostWindow>().size() == 1; }));

    delegate->requestQuit();
    quitAndWait();
    delegate.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    EXPECT_FALSE(stopped(app.pid()));
    bool ours = false;
    for (const auto& entry : readWindowList(*desktop_, kWindowListOnScreenOnly)) {
        const auto owner = entry.find(kWindowOwnerPID);
        ours = ours || (owner != entry.end() && owner->second.as<std::int64_t>() != nullptr &&
                        *owner->second.as<std::int64_t>() == ::getpid() &&
                        *entry.at(kWindowLayer).as<std::int64_t>() == 101);
    }
    EXPECT_FALSE(ours) << "an ice window or pill of ours is still on screen";
}

class FrostDesktopOpenboxX11 : public testing::WithOpenbox<FrostDesktopX11> {};
class FrostDesktopIcewmX11 : public testing::WithWindowManager<FrostDesktopX11, testing::WindowManagerKind::Icewm> {};
class FrostDesktopFluxboxX11
    : public testing::WithWindowManager<FrostDesktopX11, testing::WindowManagerKind::Fluxbox> {};
class FrostDesktopXfwm4X11 : public testing::WithWindowManager<FrostDesktopX11, testing::WindowManagerKind::Xfwm4> {};

TEST_F(FrostDesktopOpenboxX11, TheIceGoesBackAboveItsWindowHoweverTheWindowIsRaised) {
    expectIceAboveItsWindowHoweverRaised();
}

TEST_F(FrostDesktopIcewmX11, TheIceGoesBackAboveItsWindowHoweverTheWindowIsRaised) {
    expectIceAboveItsWindowHoweverRaised();
}

TEST_F(FrostDesktopFluxboxX11, TheIceGoesBackAboveItsWindowHoweverTheWindowIsRaised) {
    expectIceAboveItsWindowHoweverRaised();
}

TEST_F(FrostDesktopXfwm4X11, TheIceGoesBackAboveItsWindowHoweverTheWindowIsRaised) {
    expectIceAboveItsWindowHoweverRaised();
}

} // namespace
} // namespace qvn
