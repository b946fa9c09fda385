// The dashboard window's frame, pin and zoom keys through the whole shell:
// on Qt's offscreen platform with the executor's virtual time, and on a real
// X server (the X11 suite runs under xvfb-run with QT_QPA_PLATFORM=xcb),
// checked on config.json and, there, on grabs of the root window. The last
// grab is kept in build/test-output/dashboard-window.png.

#include "Shell/AppDelegateFixture.hpp"
#include "TestWindows.hpp"

#include "QuorvaneApp/Desktop/X11Desktop.hpp"

#include "QVNCore/KeepAwake/AppConfig.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QPixmap>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::seconds;

WindowBounds bounds(const QRect& rect) {
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

class DashboardWindowFixture : public testing::AppDelegateFixture {
protected:
    fs::path configFile() const { return configDir() / "config.json"; }
    std::optional<WindowBounds> savedFrame() const { return AppConfig::load(configFile()).windowBounds; }

    void writeConfig(const std::function<void(AppConfig&)>& change) const {
        AppConfig config = AppConfig::load(configFile());
        change(config);
        config.save(configFile());
    }

    QWidget& dashboard() { return *delegate->dashboard(); }

    void moveTo(QPoint position) {
        dashboard().move(position);
        ASSERT_TRUE(turnUntil([&] { return dashboard().frameGeometry().topLeft() == position; }));
    }
};

class DashboardWindowTest : public DashboardWindowFixture {
protected:
    // Runs the frame save that showing the window scheduled, and forgets
    // what it wrote.
    void saveShownFrame() {
        executor.advance(seconds(1));
        turn();
        delegate->state().session().setWindowBounds(std::nullopt);
    }

    void press(int key, Qt::KeyboardModifiers modifiers) {
        QKeyEvent event(QEvent::KeyPress, key, modifiers);
        QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : &dashboard(), &event);
    }
};

TEST_F(DashboardWindowTest, FirstShowIsCentredAtTheMinimumSize) {
    launch();
    ASSERT_NE(delegate->dashboard(), nullptr);
    EXPECT_EQ(dashboard().size(), QSize(640, 600));
    EXPECT_EQ(dashboard().frameGeometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
}

// Buttons take the focus from Tab only: an activated window would give it
// to the first one Tab reaches, where Space would press it unasked.
TEST_F(DashboardWindowTest, ItOpensWithNoButtonInTheFocus) {
    launch();
    dashboard().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dashboard()));
    const QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(dashboard().isAncestorOf(focus));
    EXPECT_EQ(qobject_cast<const QAbstractButton*>(focus), nullptr) << focus->accessibleName().toStdString();
}

TEST_F(DashboardWindowTest, MovesSaveOnceHalfASecondAfterTheLast) {
    launch();
    saveShownFrame();
    for (int step = 1; step <= 5; ++step) {
        moveTo({10 * step, 0});
        executor.advance(milliseconds(60));
        EXPECT_EQ(savedFrame(), std::nullopt) << "move " << step;
    }
    executor.advance(milliseconds(439));
    EXPECT_EQ(savedFrame(), std::nullopt);
    executor.advance(milliseconds(1));
    EXPECT_EQ(savedFrame(), bounds(dashboard().frameGeometry()));
    EXPECT_EQ(savedFrame()->x, 50);
    EXPECT_EQ(delegate->state().session().config().value().windowBounds, savedFrame());
}

TEST_F(DashboardWindowTest, NothingIsRestoredOrWrittenWithRestoreWindowOff) {
    writeConfig([](AppConfig& config) {
        config.restoreWindow = false;
        config.windowBounds = WindowBounds{0, 0, 700, 600};
    });
    launch();
    EXPECT_EQ(dashboard().size(), QSize(640, 600));
    moveTo({20, 0});
    executor.advance(seconds(1));
    delegate->requestQuit();
    quitAndWait();
    EXPECT_EQ(savedFrame(), (WindowBounds{0, 0, 700, 600}));
}

TEST_F(DashboardWindowTest, ShowRestoresTheSavedFrameFittedToTheScreen) {
    // The offscreen screen is 800 × 600, lower than the minimum content with
    // its frame of 2 on each side: only the sideways fit shows here.
    writeConfig([&](AppConfig& config) { config.windowBounds = WindowBounds{700, 0, 660, 604}; });
    launch();
    const QRect frame = dashboard().frameGeometry();
    EXPECT_EQ(frame.left(), 800 - 660);
    EXPECT_EQ(frame.top(), 0);
    EXPECT_EQ(frame.width(), 660);
}

TEST_F(DashboardWindowTest, ClosingSavesOnlyWhenShownAgainWithinHalfASecond) {
    launch();
    saveShownFrame();
    dashboard().close();
    executor.advance(seconds(1));
    EXPECT_EQ(savedFrame(), std::nullopt);

    delegate->openDashboard();
    saveShownFrame();
    dashboard().close();
    executor.advance(milliseconds(300));
    delegate->openDashboard();
    turn();
    executor.advance(seconds(1));
    EXPECT_EQ(savedFrame(), bounds(dashboard().frameGeometry()));
}

TEST_F(DashboardWindowTest, PinSwitchedOnKeepsTheShownWindowOnTopAtOnce) {
    launch();
    QWidget& window = dashboard();
    ASSERT_NE(window.windowHandle(), nullptr);
    EXPECT_FALSE(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint);

    for (const bool pinned : {true, false}) {
        delegate->state().session().setPinWindow(pinned);
        turn();
        EXPECT_EQ(bool(window.windowHandle()->flags() & Qt::WindowStaysOnTopHint), pinned);
        EXPECT_EQ(bool(window.windowFlags() & Qt::WindowStaysOnTopHint), pinned);
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(delegate->state().dashboard().dashboardVisible().value());
    }

}

TEST_F(DashboardWindowTest, QuitSavesTheFrameOnlyWhileTheDashboardIsShown) {
    launch();
    moveTo({30, 0});
    delegate->requestQuit();
    EXPECT_EQ(savedFrame(), bounds(dashboard().frameGeometry()));
    quitAndWait();

    fs::remove(configFile());
    launch();
    dashboard().close();
    delegate->requestQuit();
    quitAndWait();
    executor.advance(seconds(1));
    EXPECT_EQ(savedFrame(), std::nullopt);
}

TEST_F(DashboardWindowTest, ZoomKeysActOnlyOnTheActiveDashboard) {
    launch();
    ASSERT_TRUE(turnUntil([&] { return QApplication::activeWindow() == &dashboard(); }));
    struct Case {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        int width;
    };
    // The offscreen screen is 800 wide and draws a frame of 2 on each side:
    // the content grows to 800 - 4 - 40 = 756 at most.
    const std::vector<Case> cases{
        {"Ctrl =", Qt::Key_Equal, Qt::ControlModifier, 711},
        {"Ctrl keypad +", Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 756},
        {"Ctrl Alt - passes on", Qt::Key_Minus, Qt::ControlModifier | Qt::AltModifier, 756},
        {"- alone passes on", Qt::Key_Minus, Qt::NoModifier, 756},
        {"Ctrl W is not zoom", Qt::Key_W, Qt::ControlModifier, 756},
        {"Ctrl -", Qt::Key_Minus, Qt::ControlModifier, 680},
        {"Ctrl Shift + (the = key)", Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 756},
        {"Ctrl keypad -", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 680},
        {"Ctrl keypad - stops at 640", Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, 640},
    };
    for (const Case& c : cases) {
        press(c.key, c.modifiers);
        turn();
        EXPECT_EQ(dashboard().width(), c.width) << c.name;
    }

    // Another window active, then the dashboard hidden: the key passes on.
    QWidget other;
    other.show();
    other.activateWindow();
    ASSERT_TRUE(turnUntil([&] { return QApplication::activeWindow() == &other; }));
    press(Qt::Key_Equal, Qt::ControlModifier);
    dashboard().close();
    press(Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(dashboard().width(), 640);
}

// On a real X server.
class DashboardWindowX11 : public DashboardWindowFixture {
protected:
    void SetUp() override {
        DashboardWindowFixture::SetUp();
        ASSERT_EQ(qgetenv("QT_QPA_PLATFORM"), "xcb") << "run under xvfb-run with QT_QPA_PLATFORM=xcb";
    }

    static QImage grabScreen() {
        QImage image = QGuiApplication::primaryScreen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
        fs::create_directories(QVN_TEST_OUTPUT_DIR);
        image.save(QVN_TEST_OUTPUT_DIR "/dashboard-window.png");
        return image;
    }
};

TEST_F(DashboardWindowX11, AFrameSavedAtQuitComesBackAtTheNextLaunch) {
    launch();
    ASSERT_TRUE(turnUntil([&] { return dashboard().windowHandle() && dashboard().windowHandle()->isExposed(); }));
    moveTo({200, 150});
    delegate->requestQuit();
    quitAndWait();
    EXPECT_EQ(savedFrame(), (WindowBounds{200, 150, 640, 600}));

    launch();
    ASSERT_TRUE(turnUntil([&] { return dashboard().windowHandle() && dashboard().windowHandle()->isExposed(); }));
    EXPECT_EQ(dashboard().frameGeometry(), QRect(200, 150, 640, 600));
    // The root window shows it there: drawn inside, the bare root just
    // outside its top-left corner.
    QImage image;
    const bool drawnThere = turnUntil([&] {
        image = grabScreen();
        return image.pixelColor(210, 160) != QColor(Qt::black) && image.pixelColor(195, 145) == QColor(Qt::black);
    });
    EXPECT_TRUE(drawnThere);
}

// Under the window managers users run, which frame the window only once it
// has mapped, and some of which never say beforehand what frame they will
// give it.
class DashboardWindowOnDesktop : public DashboardWindowX11 {
protected:
    void SetUp() override {
        DashboardWindowX11::SetUp();
        if (HasFatalFailure()) return;
        desktop_ = X11Desktop::connect();
        ASSERT_NE(desktop_, nullptr) << "no X server";
    }

    // Qt's frame and the window manager's, for the window as it is now.
    std::string seen() {
        const QRect frame = dashboard().frameGeometry();
        const std::optional<FrameMargins> extents =
            desktop_->frameExtents(static_cast<xcb_window_t>(dashboard().winId()));
        std::ostringstream text;
        text << "frame " << frame.x() << ", " << frame.y() << ", " << frame.width() << " x " << frame.height()
             << ", content " << dashboard().geometry().x() << ", " << dashboard().geometry().y();
        if (const auto place = desktop_->contentPlace(static_cast<xcb_window_t>(dashboard().winId()))) {
            text << ", on the server " << place->x << ", " << place->y;
        }
        if (extents) text << ", extents " << extents->left << " " << extents->top << " " << extents->right << " "
                          << extents->bottom;
        return text.str();
    }

    // The frame the window manager drew, by its own word: the content's
    // place on the screen as the server has it, widened by the extents it
    // set (none at all where it draws no decoration, as kwin without its
    // theme).
    std::optional<QRect> drawnFrame() {
        const auto window = static_cast<xcb_window_t>(dashboard().winId());
        const std::optional<FrameMargins> extents = desktop_->frameExtents(window);
        const std::optional<WindowBounds> place = desktop_->contentPlace(window);
        if (!extents || !place) return std::nullopt;
        const QRect content(int(place->x), int(place->y), int(place->width), int(place->height));
        return content.adjusted(-int(extents->left), -int(extents->top), int(extents->right), int(extents->bottom));
    }

    // As the window manager draws it. Qt's own frame of a window shown again
    // follows only at its next move or resize; the frame saved shows what the
    // app reads. The app's clock runs behind the wait's own, so that what the
    // app does a while after a move (it looks again where the manager put
    // the window) happens within the wait.
    bool framedAt(const QRect& saved) {
        return turnUntil([&] {
            executor.advance(milliseconds(10));
            return dashboard().isVisible() && drawnFrame() == saved;
        });
    }

    // Closed and opened again as ui.open does, ten times: at once, while the
    // window manager still holds the window, and once it has let it go.
    void expectTheSavedFrameBackOnEveryReopen(int launchRound, const QRect& saved) {
        for (int cycle = 1; cycle <= 10; ++cycle) {
            const auto closed = static_cast<xcb_window_t>(dashboard().winId());
            dashboard().close();
            if (cycle % 2 == 0) {
                ASSERT_TRUE(turnUntil([&] {
                    return !testing::listedByWindowManager(desktop_->connection(), desktop_->root(), closed);
                }));
            }
            delegate->openDashboard();
            const bool framedThere = framedAt(saved);
            // The frame save that the close and the show scheduled.
            executor.advance(seconds(1));
            turn();
            EXPECT_TRUE(framedThere) << "launch " << launchRound << ", re-open " << cycle << ": " << seen();
            EXPECT_EQ(savedFrame(), bounds(saved)) << "launch " << launchRound << ", re-open " << cycle;
            if (!framedThere) return;
        }
    }

    void expectTheSavedFrameBackLaunchAfterLaunch() {
        // Narrower than the screen, clear of a bottom taskbar.
        const QRect saved(100, 100, 802, 724);
        writeConfig([&](AppConfig& config) { config.windowBounds = bounds(saved); });
        for (int round = 1; round <= 3; ++round) {
            launch();
            const bool framedThere = framedAt(saved);
            EXPECT_TRUE(framedThere) << "launch " << round << ": " << seen();
            if (framedThere) expectTheSavedFrameBackOnEveryReopen(round, saved);
            delegate->requestQuit();
            quitAndWait();
            EXPECT_EQ(savedFrame(), bounds(saved)) << "launch " << round;
        }
    }

    std::shared_ptr<X11Desktop> desktop_;
};

template <testing::WindowManagerKind Kind>
using DashboardWindowUnder = testing::WithWindowManager<DashboardWindowOnDesktop, Kind>;

class DashboardWindowOpenboxX11 : public DashboardWindowUnder<testing::WindowManagerKind::Openbox> {};
class DashboardWindowIcewmX11 : public DashboardWindowUnder<testing::WindowManagerKind::Icewm> {};
class DashboardWindowFluxboxX11 : public DashboardWindowUnder<testing::WindowManagerKind::Fluxbox> {};
class DashboardWindowXfwm4X11 : public DashboardWindowUnder<testing::WindowManagerKind::Xfwm4> {};
class DashboardWindowKwinX11 : public DashboardWindowUnder<testing::WindowManagerKind::Kwin> {};
class DashboardWindowMutterX11 : public DashboardWindowUnder<testing::WindowManagerKind::Mutter> {};

TEST_F(DashboardWindowOpenboxX11, TheSavedFrameComesBackUnchangedOnEveryLaunchAndReopen) {
    expectTheSavedFrameBackLaunchAfterLaunch();
}

TEST_F(DashboardWindowIcewmX11, TheSavedFrameComesBackUnchangedOnEveryLaunchAndReopen) {
    expectTheSavedFrameBackLaunchAfterLaunch();
}

// Fluxbox lists _NET_REQUEST_FRAME_EXTENTS but never answers it.
TEST_F(DashboardWindowFluxboxX11, TheSavedFrameComesBackUnchangedOnEveryLaunchAndReopen) {
    expectTheSavedFrameBackLaunchAfterLaunch();
}

TEST_F(DashboardWindowXfwm4X11, TheSavedFrameComesBackUnchangedOnEveryLaunchAndReopen) {
    expectTheSavedFrameBackLaunchAfterLaunch();
}

// Kwin does not list _NET_REQUEST_FRAME_EXTENTS and never answers it.
TEST_F(DashboardWindowKwinX11, TheSavedFrameComesBackUnchangedOnEveryLaunchAndReopen) {
    expectTheSavedFrameBackLaunchAfterLaunch();
}

TEST_F(DashboardWindowMutterX11, TheSavedFrameComesBackUnchangedOnEveryLaunchAndReopen) {
    expectTheSavedFrameBackLaunchAfterLaunch();
}

} // namespace
} // namespace qvn
