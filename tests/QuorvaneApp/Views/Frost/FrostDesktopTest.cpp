// Ice over a real test app's windows on a real X server, as a user meets
// it: the whole shell with the real sampler freezes the app, the overlay
// reads the X11 desktop and lays its override-redirect windows over the
// app's windows, and a real (XTEST) click on the pill resumes the app.

#include "Shell/AppDelegateFixture.hpp"
#include "QuorvaneApp/Views/Frost/FrostPillPanel.hpp"
#include "QuorvaneApp/Views/Frost/FrostWindow.hpp"
#include "QuorvaneApp/State/Frost/FrostOverlayController.hpp"
#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QVNCore/Async/Task.hpp"
#include "TestWindows.hpp"
#include "platform/Libproc.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

#include <xcb/xtest.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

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

class FrostDesktopX11 : public testing::AppDelegateFixture {
protected:
    void SetUp() override {
        AppDelegateFixture::SetUp();
        ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
        pointer_ = X11Desktop::connect();
        ASSERT_NE(pointer_, nullptr);
    }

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
        xcb_connection_t* c = pointer_->connection();
        const auto x = static_cast<std::int16_t>(at.x());
        const auto y = static_cast<std::int16_t>(at.y());
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, pointer_->root(), x, y, 0);
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_flush(c);
    }

    std::shared_ptr<X11Desktop> pointer_;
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
    for (const auto& entry : readWindowList(*pointer_, kWindowListOnScreenOnly)) {
        const auto owner = entry.find(kWindowOwnerPID);
        ours = ours || (owner != entry.end() && owner->second.as<std::int64_t>() != nullptr &&
                        *owner->second.as<std::int64_t>() == ::getpid() &&
                        *entry.at(kWindowLayer).as<std::int64_t>() == 101);
    }
    EXPECT_FALSE(ours) << "an ice window or pill of ours is still on screen";
}

} // namespace
} // namespace qvn
