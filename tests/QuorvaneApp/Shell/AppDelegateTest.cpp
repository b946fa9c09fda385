// The shell on Qt's offscreen platform, where no tray host runs: the strip
// stands in for the status item.

#include "Shell/AppDelegateFixture.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "ShownText.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractButton>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using std::chrono::seconds;

using testing::visibleTopLevel;

// Sends a release with no press before it. The buttons still held are given as none, as Qt reports
// once the last one is up. sendEvent delivers at once, so a test can look at the result on the
// next line.
void release(QWidget* widget, Qt::MouseButton button) {
    const QPointF inside(5, 5);
    QMouseEvent event(QEvent::MouseButtonRelease, inside, widget->mapToGlobal(inside), button, Qt::NoButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// Separators keep their place as "---", so an index into this list is also the index into
// menu.actions().
std::vector<std::string> actionTexts(const QMenu& menu) {
    std::vector<std::string> texts;
    for (const QAction* action : menu.actions()) texts.push_back(action->isSeparator() ? "---" : action->text().toStdString());
    return texts;
}

// For a reviewer: build/test-output/<fileName>.
void saveGrab(QWidget& widget, const char* fileName) {
    fs::create_directories(QVN_TEST_OUTPUT_DIR);
    widget.grab().save(QString(QVN_TEST_OUTPUT_DIR "/") + fileName);
}

class AppDelegateTest : public testing::AppDelegateFixture {
protected:
    // Reads the title as a Qt property, without needing the strip's class. The strip must be
    // visible when this is called.
    QString stripTitle() const { return visibleTopLevel("statusStrip")->property("title").toString(); }
};

TEST_F(AppDelegateTest, StripShowsAtTheTopRightAndARightClickBuildsTheMenu) {
    launch();
    QWidget* strip = visibleTopLevel("statusStrip");
    ASSERT_NE(strip, nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // QRect::right() is x + width - 1 on both sides, so equal values mean that the edges meet: on
    // a screen from 0 that is 800 wide, both are 799.
    EXPECT_EQ(strip->geometry().right(), screen.right());
    EXPECT_EQ(strip->geometry().top(), screen.top());
    EXPECT_EQ(stripTitle(), "");

    release(strip, Qt::RightButton);
    auto* menu = qobject_cast<QMenu*>(visibleTopLevel("statusMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionTexts(*menu), (std::vector<std::string>{"Sleep normal", "---", "Timer", "Forever", "Restore Sleep",
                                                            "Keep Display Awake", "Files", "---", "Open Dashboard…",
                                                            "Check for Updates…", "---", "Quit Quorvane"}));
    saveGrab(*menu, "status-menu-en.png");
    // Entry 4 is Restore Sleep, counting the separator at 1; it is disabled while no session runs.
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
    // The popover has to open below the strip, clear of its frame.
    EXPECT_GT(popover->geometry().top(), strip->frameGeometry().bottom());

    release(strip, Qt::LeftButton);
    EXPECT_EQ(visibleTopLevel("popover"), nullptr);
    release(strip, Qt::LeftButton);
    // The third click shows the same object again, so the second one hid the popover and did not
    // destroy it.
    EXPECT_EQ(visibleTopLevel("popover"), popover);
}

TEST_F(AppDelegateTest, ASessionTurnsTheTitleIntoACountdownOnTheNextTurn) {
    launch();
    // start() gives work that does nothing for the test until the executor runs it; spawn hands it
    // over, and the loop below turns the executor until it is done.
    const auto started = spawn(executor, delegate->state().session().start(1800));
    ASSERT_TRUE(executor.runUntil([&] { return started.isDone(); }, seconds(15)));
    turn();
    // 1800 s is 30 minutes; the leading space is part of the title.
    EXPECT_EQ(stripTitle(), " 30:00");
    // Virtual time moves by exactly one second, leaving 1799 s, or 29 minutes and 59 seconds,
    // however long the test really takes.
    executor.advance(seconds(1));
    turn();
    EXPECT_EQ(stripTitle(), " 29:59");
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");

    // The menu's Quit gives sleep back before the app leaves its loop.
    release(visibleTopLevel("statusStrip"), Qt::RightButton);
    auto* menu = qobject_cast<QMenu*>(visibleTopLevel("statusMenu"));
    ASSERT_NE(menu, nullptr);
    // The same Restore Sleep entry is enabled now that a session runs.
    EXPECT_TRUE(menu->actions().at(4)->isEnabled());
    // Quit is the last entry. Triggering it only begins the quit; the checks on sleep and the
    // socket hold once quitAndWait has seen it finish.
    menu->actions().back()->trigger();
    quitAndWait();
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_FALSE(fs::exists(delegate->controlSocketPath()));
}

TEST_F(AppDelegateTest, SmokeModeShowsTheDashboardWithoutActivationAndClosingHidesIt) {
    // This map replaces launch's default one, so QVN_SKIP_SETUP is not set here.
    launch({{"QVN_SMOKE_DASHBOARD", ""}, {"QVN_SMOKE_TAB", "Disk"}});
    QWidget* dashboard = delegate->dashboard();
    ASSERT_NE(dashboard, nullptr);
    EXPECT_TRUE(dashboard->isVisible());
    EXPECT_EQ(dashboard->size(), QSize(640, 600));
    EXPECT_EQ(dashboard->minimumSize(), QSize(640, 600));
    EXPECT_TRUE(dashboard->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(delegate->state().dashboard().dashboardVisible().value());
    EXPECT_EQ(delegate->state().dashboard().visibleTab(), DashboardTab::disk);

    // The view reports the tab it shows and shows the banner.
    dashboard->findChild<QAbstractButton*>("Timer")->click();
    EXPECT_EQ(delegate->state().dashboard().visibleTab(), DashboardTab::timer);
    // A banner quotes names from other programs: shown as written.
    delegate->state().context().showBanner("<b>Mail</b> could not be frozen.", Tone::error);
    turn();
    const auto* banner = dashboard->findChild<QWidget*>("banner");
    ASSERT_NE(banner, nullptr);
    QStringList texts;
    for (const QLabel* label : banner->findChildren<QLabel*>()) texts << testing::shownText(*label);
    EXPECT_TRUE(texts.contains("<b>Mail</b> could not be frozen.")) << texts.join("|").toStdString();

    dashboard->close();
    // Closing must also reach the state, which keeps its own record of whether the dashboard
    // shows.
    EXPECT_FALSE(delegate->state().dashboard().dashboardVisible().value());
    // Kept for the next show.
    delegate->state().context().shell().openDashboard();
    // The same pointer as before the close shows that the window was hidden and reused, not built
    // anew.
    EXPECT_EQ(delegate->dashboard(), dashboard);
    EXPECT_TRUE(dashboard->isVisible());
    EXPECT_TRUE(delegate->state().dashboard().dashboardVisible().value());
}

TEST_F(AppDelegateTest, TheDashboardAndTheMenuShowTheirKeysInTheLanguageOfTheTranslator) {
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    QCoreApplication::installTranslator(&chinese);
    launch({{"QVN_SMOKE_DASHBOARD", ""}});
    // Removed before the texts are read: the checks below pass only if the dashboard took its
    // texts during launch and keeps them.
    QCoreApplication::removeTranslator(&chinese);
    std::vector<std::string> names;
    for (const DashboardTab tab : allCases<DashboardTab>()) {
        // Buttons are found by object name, which is the tab's untranslated toString, while text()
        // holds the translation. data() is read up to a null, so toString must return text that
        // ends in one.
        names.push_back(delegate->dashboard()->findChild<QAbstractButton*>(toString(tab).data())->text().toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"状态", "定时", "负载", "专注", "磁盘", "睡眠阻止项", "设置"}));
    EXPECT_EQ(delegate->dashboard()->findChild<QAbstractButton*>("Check for updates")->text(), "检查更新");

    // The menu is built at the right click, so the translator is needed again for that call alone.
    QCoreApplication::installTranslator(&chinese);
    release(visibleTopLevel("statusStrip"), Qt::RightButton);
    QCoreApplication::removeTranslator(&chinese);
    auto* menu = qobject_cast<QMenu*>(visibleTopLevel("statusMenu"));
    ASSERT_NE(menu, nullptr);
    // Only Check for Updates and Quit are translated; every other title,
    // submenus included, stays English.
    const std::vector<std::string> texts = actionTexts(*menu);
    // Starts at the second entry, leaving out the status line at the top.
    EXPECT_EQ(std::vector<std::string>(texts.begin() + 1, texts.end()),
              (std::vector<std::string>{"---", "Timer", "Forever", "Restore Sleep", "Keep Display Awake", "Files", "---",
                                        "Open Dashboard…", "检查更新…", "---", "退出 Quorvane"}));
    // Entry 6 is Files and entry 2, checked next, is Timer; both open submenus.
    EXPECT_EQ(actionTexts(*menu->actions().at(6)->menu()),
              (std::vector<std::string>{"Copy Paths from Clipboard", "Pick Files and Copy Paths…"}));
    EXPECT_EQ(actionTexts(*menu->actions().at(2)->menu()),
              (std::vector<std::string>{"30 minutes", "1 hour", "2 hours", "4 hours"}));
    saveGrab(*menu, "status-menu-zh.png");
    saveGrab(*delegate->dashboard(), "dashboard-offscreen-zh.png");
}

TEST_F(AppDelegateTest, CheckForUpdatesSaysThisBuildDoesNotUpdateItself) {
    launch();
    delegate->state().context().shell().checkForUpdates();
    QMessageBox* box = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The box is found by its type among the visible top-level widgets; if several showed, the
        // last would be taken.
        if (auto* candidate = qobject_cast<QMessageBox*>(widget); candidate && candidate->isVisible()) box = candidate;
    }
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith("This build of Quorvane does not update itself")) << box->text().toStdString();
}

// The control socket answers before the dashboard is built: launch shows
// it a turn later, and not at all once a quit came first.
TEST_F(AppDelegateTest, LaunchShowsTheDashboardOnTheTurnAfterTheSocketListens) {
    startLaunch();
    EXPECT_TRUE(fs::exists(delegate->controlSocketPath()));
    // startLaunch makes no turn, so this sees the moment when the socket exists and the dashboard
    // does not.
    EXPECT_EQ(delegate->dashboard(), nullptr);
    turn();
    ASSERT_NE(delegate->dashboard(), nullptr);
    EXPECT_TRUE(delegate->dashboard()->isVisible());
    EXPECT_TRUE(delegate->state().dashboard().dashboardVisible().value());

    startLaunch();
    // No turn has run since this second launch, so the quit arrives while the show is still
    // pending.
    delegate->requestQuit();
    quitAndWait();
    EXPECT_EQ(delegate->dashboard(), nullptr);
}

TEST_F(AppDelegateTest, CtrlQQuitsAndASecondRequestExitsAtOnce) {
    launch();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier);
    // The key goes straight to the strip, so the test does not depend on which window has the
    // focus.
    QCoreApplication::sendEvent(visibleTopLevel("statusStrip"), &press);
    EXPECT_TRUE(delegate->state().context().shuttingDown().isQuitting());
    // Checked with no turn in between: the first request marks the quit and removes the socket
    // before it returns.
    EXPECT_FALSE(fs::exists(delegate->controlSocketPath()));
    EXPECT_EQ(exitsNow, 0);

    delegate->requestQuit();
    // In the fixture exitNow only counts, so the process lives on and the orderly quit begun by
    // the first request can still finish below.
    EXPECT_EQ(exitsNow, 1);
    quitAndWait();
}

// The state owns windows, so it ends with the delegate on the main thread:
// a refresh still waiting on the helper when the delegate goes holds none
// of it (else the worker thread that drops the wait would end it).
TEST_F(AppDelegateTest, ARefreshStillWaitingHoldsNoStateOnceTheDelegateIsGone) {
    launch();
    // A weak pointer watches the state without keeping it alive, which a shared one would do.
    const std::weak_ptr<AppState> state = delegate->state().weak_from_this();
    // Emitted by hand to stand for the app becoming active, which starts the refresh.
    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    // Started: the refresh waits on a worker.
    executor.runUntilIdle();
    delegate.reset();
    // Expired means that the last shared owner is gone; a refresh that had captured a shared
    // pointer would still hold the state here.
    EXPECT_TRUE(state.expired());
}

} // namespace
} // namespace qvn
