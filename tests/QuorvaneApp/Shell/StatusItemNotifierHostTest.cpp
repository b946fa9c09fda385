// The tray icon under a tray that shows an item's menu by itself (a host of
// StatusNotifierItems on the session bus, as Xfce's panel is), which reads
// the menu the icon exports and never tells the app of a right click. The
// host is the suite's own (NotifierHost) on a session bus of the suite's
// own (ctest runs "…SessionBusX11" suites under dbus-run-session); a tray
// that embeds icons' windows (the stand-in window manager's) runs beside
// it, as the panel's does, so that the app makes its icon.

#include "NotifierHost.hpp"
#include "Shell/AppOnX11Fixture.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "StandInWindowManager.hpp"
#include "support/PrivateHelper.hpp"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QTranslator>
#include <QWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

using testing::MenuNode;
using testing::visibleTopLevel;

class StatusItemSessionBusX11 : public testing::AppOnX11Fixture {
protected:
    void SetUp() override {
        AppOnX11Fixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run under dbus-run-session, as ctest does";
        tray_ = std::make_unique<testing::StandInWindowManager>();
        ASSERT_TRUE(tray_->ready()) << "the stand-in window manager holds the screen and the tray";
        host_ = std::make_unique<testing::NotifierHost>(
            [this](const std::function<bool()>& holds) { return turnUntil(holds); });
        ASSERT_TRUE(host_->ready()) << "the host takes the watcher's name";
        preferTray = true;
    }

    void TearDown() override {
        AppOnX11Fixture::TearDown();
        host_.reset();
        tray_.reset();
    }

    // Launched, with its icon registered with the host.
    void launchWithIcon() {
        launch();
        ASSERT_TRUE(host_->waitForItem()) << "the icon registers with the host";
    }

    MenuNode shownMenu() {
        const std::optional<MenuNode> layout = host_->layout();
        EXPECT_TRUE(layout.has_value()) << "the host reads the menu the icon exports";
        return layout.value_or(MenuNode{});
    }

    bool statusLineReads(const std::string& text) {
        return turnUntil([&] {
            const std::optional<MenuNode> layout = host_->layout();
            return layout && !layout->children.empty() && layout->children.front().label() == text;
        });
    }

    std::unique_ptr<testing::StandInWindowManager> tray_;
    std::unique_ptr<testing::NotifierHost> host_;
};

std::vector<int> idsOf(const MenuNode& menu) {
    std::vector<int> ids;
    for (const MenuNode& entry : menu.children) ids.push_back(entry.id);
    return ids;
}

TEST_F(StatusItemSessionBusX11, TheHostShowsTheAppsMenuAsItIsNowAndItsEntriesAct) {
    launchWithIcon();
    EXPECT_NE(qvariant_cast<QDBusObjectPath>(host_->property("Menu")).path().toStdString(), "/NO_DBUSMENU")
        << "the icon exports its menu";
    EXPECT_FALSE(host_->property("ItemIsMenu").toBool()) << "a left click stays the app's, for the popover";
    MenuNode menu = shownMenu();
    EXPECT_EQ(menu.labels(), (std::vector<std::string>{"Sleep normal", "---", "Timer", "Forever", "Restore Sleep",
                                                       "Keep Display Awake", "Files", "---", "Open Dashboard…",
                                                       "Check for Updates…", "---", "Quit Quorvane"}));
    EXPECT_EQ(menu.entry("Timer").labels(), (std::vector<std::string>{"30 minutes", "1 hour", "2 hours", "4 hours"}));
    EXPECT_FALSE(menu.entry("Restore Sleep").enabled());

    ASSERT_TRUE(host_->click(menu.entry("30 minutes").id));
    EXPECT_TRUE(turnUntil([] { return testing::pmsetSleepDisabled() == "1"; })) << "the preset starts a session";
    EXPECT_TRUE(statusLineReads("Awake 30:00"));
    const std::vector<int> before = idsOf(shownMenu());
    executor.advance(std::chrono::seconds(1));
    EXPECT_TRUE(statusLineReads("Awake 29:59")) << "the countdown shows in the menu";
    menu = shownMenu();
    EXPECT_EQ(idsOf(menu), before) << "a menu the host has open keeps its entries as the countdown ticks";
    EXPECT_TRUE(menu.entry("Restore Sleep").enabled());

    const auto checkMark = [](const MenuNode& shown) {
        return shown.entry("Keep Display Awake").properties.value("toggle-state").toInt() == 1;
    };
    const bool displayKeptAwake = checkMark(menu);
    ASSERT_TRUE(host_->click(menu.entry("Keep Display Awake").id));
    EXPECT_TRUE(turnUntil([&] {
        const std::optional<MenuNode> now = host_->layout();
        return now && checkMark(*now) != displayKeptAwake;
    })) << "the check mark follows the setting";
    EXPECT_NE(delegate->state().session().config().value().keepDisplayAwake, displayKeptAwake);

    ASSERT_TRUE(host_->click(shownMenu().entry("Forever").id));
    EXPECT_TRUE(statusLineReads("Awake forever"));

    ASSERT_TRUE(host_->click(shownMenu().entry("Quit Quorvane").id));
    // The host's choice reaches the action through Qt's queue.
    EXPECT_TRUE(turnUntil([&] { return finished; })) << "the app quits";
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0") << "Quit gives sleep back";
}

// Only "Check for Updates…" and "Quit Quorvane" are translated, in the
// exported menu as in the one a right click builds.
TEST_F(StatusItemSessionBusX11, TheExportedMenuSpeaksTheAppsLanguage) {
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    QCoreApplication::installTranslator(&chinese);
    launchWithIcon();
    const MenuNode menu = shownMenu();
    QCoreApplication::removeTranslator(&chinese);
    EXPECT_EQ(menu.labels(), (std::vector<std::string>{"Sleep normal", "---", "Timer", "Forever", "Restore Sleep",
                                                       "Keep Display Awake", "Files", "---", "Open Dashboard…",
                                                       "检查更新…", "---", "退出 Quorvane"}));
    ASSERT_TRUE(host_->click(menu.entry("退出 Quorvane").id));
    // The host's choice reaches the action through Qt's queue.
    EXPECT_TRUE(turnUntil([&] { return finished; })) << "the app quits";
}

// A host that reads no menus asks the app for one, and a left click still
// opens the popover.
TEST_F(StatusItemSessionBusX11, AHostThatAsksForTheMenuGetsItAndALeftClickOpensThePopover) {
    launchWithIcon();
    ASSERT_TRUE(host_->contextMenu(600, 20));
    EXPECT_TRUE(turnUntil([] { return visibleTopLevel("statusMenu") != nullptr; })) << "the app shows its menu";
    visibleTopLevel("statusMenu")->close();

    ASSERT_TRUE(host_->activate(600, 20));
    EXPECT_TRUE(turnUntil([] { return visibleTopLevel("popover") != nullptr; })) << "the app shows its popover";
}

} // namespace
} // namespace qvn
