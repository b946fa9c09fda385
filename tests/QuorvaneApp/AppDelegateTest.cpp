// The shell on Qt's offscreen platform, where no tray host runs: the strip
// stands in for the status item. State work runs on a manual executor with
// virtual time; the real qvn-helper serves a private socket.

#include "QuorvaneApp/AppDelegate.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/PlatformFixture.hpp"
#include "support/PrivateHelper.hpp"
#include "State/StateTestEnvironment.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScreen>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

// Qt also lists hidden top-level widgets, so the visibility check is what lets a test tell a
// closed popover from an open one. A null result means hidden or absent.
QWidget* visibleTopLevel(const QString& name) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible()) return widget;
    }
    return nullptr;
}

// Only the release is sent, without a press before it. sendEvent delivers it before returning, so
// the event can live on the stack and its effect can be checked on the next line.
void release(QWidget* widget, Qt::MouseButton button) {
    const QPointF inside(5, 5);
    QMouseEvent event(QEvent::MouseButtonRelease, inside, widget->mapToGlobal(inside), button, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

std::vector<std::string> actionTexts(const QMenu& menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions()) texts.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    return texts;
}

class AppDelegateTest : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // The helper must exist before launch(), which hands its socket to the app's environment.
        helper_ = std::make_unique<testing::PrivateHelper>(*this, root().parent_path() / "helper.sock");
    }

    void TearDown() override {
        // The delegate goes first, while the helper, the executor and the fixture members its
        // callbacks write to are still there.
        delegate.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->testAttribute(Qt::WA_DeleteOnClose)) widget->close();
        }
        // Closing a delete-on-close widget only posts its deletion. No event loop is running here
        // to carry that out, so it is flushed by hand before the next test lists the top-level
        // widgets.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        helper_.reset();
        PlatformFixture::TearDown();
    }

    // A map passed in replaces the default as a whole, so a test with variables of its own runs
    // without QVN_SKIP_SETUP unless it adds it.
    void launch(std::map<std::string, std::string> variables = {{"QVN_SKIP_SETUP", "1"}}) {
        AppEnvironment environment =
            testing::stateTestEnvironment(executor, *this, helper_->socket(), std::move(variables));
        AppDelegate::Options options;
        // Both ways out are only recorded, since really leaving would end the test program.
        // Launching and then quitting sets finished; a repeated quit request raises exitsNow.
        options.finishQuit = [this] { finished = true; };
        options.exitNow = [this] { ++exitsNow; };
        options.preferTray = false;
        delegate = std::make_unique<AppDelegate>(executor, std::move(environment), std::move(options));
        delegate->didFinishLaunching();
        turn();
    }

    // One turn of both loops: the state's executor, then Qt's events.
    void turn() {
        // The executor goes first so that widget events posted by state changes are handled in the
        // same turn.
        executor.runUntilIdle();
        QCoreApplication::processEvents();
    }

    // Needs a visible strip, so it may be called only after launch().
    QString stripTitle() const { return visibleTopLevel("statusStrip")->property("title").toString(); }

    void quitAndWait() {
        ASSERT_TRUE(executor.runUntil([&] { return finished; }, seconds(15)));
    }

    ManualExecutor executor;
    std::unique_ptr<AppDelegate> delegate;
    bool finished = false;
    int exitsNow = 0;

private:
    std::unique_ptr<testing::PrivateHelper> helper_;
};

TEST_F(AppDelegateTest, StripShowsAtTheTopRightAndARightClickBuildsTheMenu) {
    launch();
    QWidget* strip = visibleTopLevel("statusStrip");
    ASSERT_NE(strip, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(strip->geometry().right(), screen.right());
    EXPECT_EQ(strip->geometry().top(), screen.top());
    EXPECT_EQ(stripTitle(), "");

    release(strip, Qt::RightButton);
    const auto* menu = qobject_cast<QMenu*>(visibleTopLevel("statusMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionTexts(*menu), (std::vector<std::string>{"Sleep normal", "---", "Timer", "Forever", "Restore Sleep",
                                                            "Keep Display Awake", "---", "Open Dashboard…",
                                                            "Check for Updates…", "---", "Quit Quorvane"}));
    // Separators count as actions, which makes index 4 "Restore Sleep". It is disabled because
    // there is no session to end.
    EXPECT_FALSE(menu->actions().at(4)->isEnabled());
    EXPECT_EQ(menu->actions().back()->shortcut(), QKeySequence("Ctrl+Q"));
}

TEST_F(AppDelegateTest, LeftClickTogglesThePopover) {
    launch();
    QWidget* strip = visibleTopLevel("statusStrip");
    release(strip, Qt::LeftButton);
    QWidget* popover = visibleTopLevel("popover");
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->width(), 340);
    EXPECT_GE(popover->height(), 320);
    // The popover opens below the strip's frame, leaving the strip free for the click that closes
    // it.
    EXPECT_GT(popover->geometry().top(), strip->frameGeometry().bottom());

    release(strip, Qt::LeftButton);
    EXPECT_EQ(visibleTopLevel("popover"), nullptr);
    release(strip, Qt::LeftButton);
    // The same pointer comes back: the second click hid the popover instead of destroying it.
    EXPECT_EQ(visibleTopLevel("popover"), popover);
}

TEST_F(AppDelegateTest, ASessionTurnsTheTitleIntoACountdownOnTheNextTurn) {
    launch();
    // 1800 seconds is the 30:00 of the title. The start runs as a coroutine, so it has to be
    // driven to its end before the title can follow.
    const auto started = spawn(executor, delegate->state().session().start(1800));
    ASSERT_TRUE(executor.runUntil([&] { return started.isDone(); }, seconds(15)));
    turn();
    EXPECT_EQ(stripTitle(), " 30:00");
    // Virtual time moves by one second without waiting, and the turn after it carries the change
    // into the title.
    executor.advance(seconds(1));
    turn();
    EXPECT_EQ(stripTitle(), " 29:59");
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");

    // The menu's Quit gives sleep back before the app leaves its loop.
    release(visibleTopLevel("statusStrip"), Qt::RightButton);
    auto* menu = qobject_cast<QMenu*>(visibleTopLevel("statusMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions().at(4)->isEnabled());
    menu->actions().back()->trigger();
    quitAndWait();
    // By the time finishQuit has been called, sleep is allowed again and the control socket is
    // gone.
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_FALSE(fs::exists(delegate->controlSocketPath()));
}

TEST_F(AppDelegateTest, SmokeModeShowsTheDashboardWithoutActivationAndClosingHidesIt) {
    launch({{"QVN_SMOKE_DASHBOARD", ""}, {"QVN_SMOKE_TAB", "Disk"}});
    QWidget* dashboard = delegate->dashboard();
    ASSERT_NE(dashboard, nullptr);
    EXPECT_TRUE(dashboard->isVisible());
    EXPECT_EQ(dashboard->size(), QSize(640, 600));
    EXPECT_EQ(dashboard->minimumSize(), QSize(640, 600));
    EXPECT_TRUE(dashboard->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(delegate->state().dashboard().dashboardVisible().value());
    EXPECT_EQ(delegate->state().dashboard().visibleTab(), DashboardTab::disk);

    // The placeholder view reports the tab it shows and shows the banner.
    dashboard->findChild<QListWidget*>()->setCurrentRow(1);
    EXPECT_EQ(delegate->state().dashboard().visibleTab(), DashboardTab::timer);
    delegate->state().context().showBanner("Helper not reachable.", Tone::error);
    turn();
    EXPECT_EQ(dashboard->findChild<QLabel*>("banner")->text(), "Helper not reachable.");

    dashboard->close();
    // Closing must reach the state too, as it keeps its own record of whether the dashboard is
    // visible.
    EXPECT_FALSE(delegate->state().dashboard().dashboardVisible().value());
    // Kept for the next show.
    delegate->state().context().shell().openDashboard();
    EXPECT_EQ(delegate->dashboard(), dashboard);
    EXPECT_TRUE(dashboard->isVisible());
    EXPECT_TRUE(delegate->state().dashboard().dashboardVisible().value());
}

TEST_F(AppDelegateTest, CheckForUpdatesSaysThisBuildDoesNotUpdateItself) {
    launch();
    delegate->state().context().shell().checkForUpdates();
    QMessageBox* box = nullptr;
    // The box is looked up by type among the visible windows. checkForUpdates has already returned
    // with it still open, so showing it does not block the caller.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* candidate = qobject_cast<QMessageBox*>(widget); candidate && candidate->isVisible()) box = candidate;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith("This build of Quorvane does not update itself")) << box->text().toStdString();
}

TEST_F(AppDelegateTest, CtrlQQuitsAndASecondRequestExitsAtOnce) {
    launch();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    QCoreApplication::sendEvent(visibleTopLevel("statusStrip"), &press);
    EXPECT_TRUE(delegate->state().context().shuttingDown().isQuitting());
    // No turn has run since the key press: the quitting flag and the removal of the control socket
    // both happen inside the event, before the slower part of quitting ends.
    EXPECT_FALSE(fs::exists(delegate->controlSocketPath()));
    EXPECT_EQ(exitsNow, 0);

    delegate->requestQuit();
    // The second request takes the immediate exit exactly once, and the first quit can still run
    // to its end afterwards.
    EXPECT_EQ(exitsNow, 1);
    quitAndWait();
}

} // namespace
} // namespace qvn
