// The Focus tab on Qt's offscreen platform over the Focus and workload
// parts (and those under them): test apps
// of their own in the platform root's Applications folder, one of them
// running, clicks at the painted segments, the Focus rules and the vault
// read back from the configuration folder, and virtual time.

#include "QuorvaneApp/Views/Focus/FocusTabView.hpp"

#include "QuorvaneApp/State/FocusControl.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QuorvaneApp/Views/Focus/FocusAppListModel.hpp"
#include "QuorvaneApp/Views/Focus/FocusRowDelegate.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"
#include "support/ChildGroup.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/ProcessWait.hpp"
#include "Views/ViewFixture.hpp"

#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// Ties a bundle on disk to the name and id its plist carries, so a test can look the app up in the
// list and in the snapshot. The bundle is held by unique_ptr, so an entry can be moved but not
// copied, and tests take references into `apps`.
struct FocusTestApp {
    std::string name;
    std::string id;
    std::unique_ptr<testing::FakeAppBundle> bundle;
};

class FocusTabViewTest : public testing::ViewFixture {
protected:
    // The order matters: the bundles must exist before showFocusTab() starts the scan, and the tab
    // is built only once the scan has published its result, so each test starts with a filled
    // list.
    void SetUp() override {
        ViewFixture::SetUp();
        for (const char* stem : {"Chat", "Game", "Notes"}) apps.push_back(makeApp(stem));
        // Only Chat runs. Its process is children[0], which the vault test relies on for the pid,
        // while Game and Notes are installed but not running.
        children.push_back(apps[0].bundle->launch());
        parts().environment.appListing = std::make_shared<WorkspaceAppListing>();
        focus().focus().load();
        spawn(executor, focus().showFocusTab());
        // At least three rather than exactly three, so a scan that finds further apps does not
        // fail here. rowOf() finds the test's own apps by id.
        ASSERT_TRUE(executor.runUntil([&] { return focus().installedFocusApps().value().size() >= 3; }));
        tab = std::make_unique<FocusTabView>(focus(), parts().workload());
        tab->resize(760, 1400);
        tab->show();
        settle();
    }
    // The tab was built on the Focus and workload controls that parts() hands out, so it goes
    // before dropParts(). The launched processes follow, and the base fixture comes last.
    void TearDown() override {
        tab.reset();
        dropParts();
        children.clear();
        ViewFixture::TearDown();
    }
    // The unique suffix goes into the name, the id and the executable alike: stem "Chat" with
    // suffix "x1" gives "Chat-x1" and "com.example.Chat-x1". The bundle is written to disk here,
    // but nothing is launched.
    FocusTestApp makeApp(const std::string& stem) const {
        const std::string name = stem + "-" + testing::uniqueSuffix();
        const std::string id = "com.example." + name;
        return {name, id,
                std::make_unique<testing::FakeAppBundle>(
                    root() / "Applications", name,
                    testing::plistText("CFBundleIdentifier", id) + testing::plistText("CFBundleName", name) +
                        testing::plistText("CFBundleExecutable", name))};
    }
    FocusControl& focus() { return parts().focus(); }
    const FocusSnapshot& snapshot() { return focus().focusState().value(); }
    // Rows change order when an app's mode changes, so the row is searched by bundle id on each
    // call. A row number kept from before a click may point at another app afterwards.
    int rowOf(const FocusTestApp& app) const {
        const auto& rows = tab->listModel().rows();
        const auto found = std::ranges::find(rows, app.id, &FocusTab::AppRow::bundleId);
        EXPECT_NE(found, rows.end()) << app.id;
        return static_cast<int>(found - rows.begin());
    }
    FocusModeControl control(const FocusTestApp& app) const { return tab->listModel().control(rowOf(app)); }
    // Clicks the segment of `mode` in the app's row where the delegate
    // paints it.
    void clickSegment(const FocusTestApp& app, FocusAppMode mode) {
        const int row = rowOf(app);
        const FocusModeControl segments = tab->listModel().control(row);
        const auto segment = std::ranges::find(segments.segments, mode, &FocusModeSegment::mode);
        ASSERT_NE(segment, segments.segments.end());
        const QRect rowRect = tab->list().visualRect(tab->listModel().index(row));
        // segmentRects() is the delegate's own geometry, in the same order as the segments, so the
        // position of the wanted mode among the segments picks its rectangle.
        const QRectF rect = FocusRowDelegate::segmentRects(QRectF(rowRect), segments)[static_cast<std::size_t>(
            segment - segments.segments.begin())];
        // visualRect() answers in viewport coordinates, so the click must go to the viewport and
        // not to the list widget itself.
        QTest::mouseClick(tab->list().viewport(), Qt::LeftButton, {}, rect.center().toPoint());
        settle();
    }
    // The rules as focus-shield.json holds them; none before the first save.
    nlohmann::json shieldFile() const {
        std::ifstream file(configDir() / "focus-shield.json");
        // With exceptions turned off, a missing or malformed file parses to a discarded value,
        // which is not an object, and the caller gets an empty object.
        const nlohmann::json saved = nlohmann::json::parse(file, nullptr, false);
        return saved.is_object() ? saved.value("config", nlohmann::json::object()) : nlohmann::json::object();
    }
    // A missing file is read as "{}", which has no "calls", so the result is null until a first
    // call is recorded. Afterwards it is an array with one argument list per call.
    nlohmann::json lsregisterCalls() const {
        return nlohmann::json::parse(readRootFile("var/lsregister.json").value_or("{}")).value("calls", nlohmann::json());
    }
    // The label is compared with its single ellipsis character, not three dots. The result is the
    // first match, or null while no such button exists.
    KitButton* restoreButton() const {
        for (QAbstractButton* button : tab->findChildren<QAbstractButton*>()) {
            if (auto* kit = dynamic_cast<KitButton*>(button); kit && kit->text() == QStringLiteral("Restore…")) return kit;
        }
        return nullptr;
    }

    std::vector<FocusTestApp> apps;
    std::vector<std::unique_ptr<testing::ChildGroup>> children;
    std::unique_ptr<FocusTabView> tab;
};

TEST_F(FocusTabViewTest, ASegmentClickSetsTheRowsModeAndTheListFollows) {
    const FocusTestApp& chat = apps[0];
    EXPECT_EQ(tab->listModel().row(rowOf(chat)).path, chat.bundle->path().string());
    EXPECT_TRUE(tab->listModel().row(rowOf(chat)).running);
    EXPECT_EQ(tab->list().model()->data(tab->listModel().index(rowOf(chat)), Qt::AccessibleTextRole).toString(),
              QString::fromStdString(chat.name));
    const QString description =
        tab->list().model()->data(tab->listModel().index(rowOf(chat)), Qt::AccessibleDescriptionRole).toString();
    EXPECT_TRUE(description.contains(QString::fromStdString("Block " + chat.name))) << description.toStdString();

    clickSegment(chat, FocusAppMode::block);
    // The click only starts the change. The executor has to run until the snapshot shows it, and
    // settle() then lets the view catch up before rows are read.
    ASSERT_TRUE(executor.runUntil([&] { return snapshot().blockedBundleIds.contains(chat.id); }));
    settle();
    EXPECT_EQ(shieldFile()["blockedBundleIds"], nlohmann::json::array({chat.id}));
    EXPECT_EQ(rowOf(chat), 0) << "a managed row comes first";
    EXPECT_TRUE(control(chat).segments[2].selected);

    // The selected segment applies its mode again: Hide, then Hide once more.
    clickSegment(chat, FocusAppMode::hide);
    clickSegment(chat, FocusAppMode::hide);
    ASSERT_TRUE(executor.runUntil([&] { return snapshot().hiddenBundleIds.contains(chat.id); }));
    // An app holds one mode at a time: hiding Chat must also take it off the blocked list.
    EXPECT_FALSE(snapshot().blockedBundleIds.contains(chat.id));
}

TEST_F(FocusTabViewTest, VaultAsksFirstAndCancelStartsNothing) {
    const FocusTestApp& game = apps[1];
    clickSegment(game, FocusAppMode::vault);
    // An assertion rather than an expectation, since the lines below dereference both the question
    // and the pending vault.
    ASSERT_NE(tab->vaultQuestion(), nullptr);
    EXPECT_EQ(tab->viewState().pendingVault->bundleId, game.id);
    tab->vaultQuestion()->cancelButton()->click();
    settle();
    EXPECT_FALSE(tab->viewState().pendingVault);
    EXPECT_TRUE(fs::exists(game.bundle->path()));
    // Null means that no lsregister call was recorded at all, so cancelling stopped before any
    // step of the move.
    EXPECT_TRUE(lsregisterCalls().is_null());
    EXPECT_FALSE(snapshot().busy);
}

TEST_F(FocusTabViewTest, ConfirmedVaultQuitsTheAppMovesItAndDisablesControlsWhileBusy) {
    const FocusTestApp& game = apps[1];
    clickSegment(game, FocusAppMode::vault);
    tab->vaultQuestion()->destructiveButton()->click();
    // Game is not running, so its vaulting finishes without moving the clock. Both conditions are
    // needed, as the next vaulting should start from an idle state.
    ASSERT_TRUE(executor.runUntil([&] { return snapshot().vaultedBundleIds.contains(game.id) && !snapshot().busy; }));
    settle();
    // Vaulting Game first provides a Restore button, whose state can then be checked while Chat's
    // vaulting is under way.
    ASSERT_NE(restoreButton(), nullptr);
    EXPECT_TRUE(restoreButton()->isEnabled());

    const FocusTestApp& chat = apps[0];
    // Path and pid are noted beforehand, because the move takes the bundle away from this path and
    // the app's process ends.
    const std::string original = chat.bundle->path().string();
    const pid_t pid = children[0]->pid();
    clickSegment(chat, FocusAppMode::vault);
    tab->vaultQuestion()->destructiveButton()->click();
    settle();
    ASSERT_TRUE(snapshot().busy);
    for (int row = 0; row < tab->listModel().rowCount(); ++row) {
        const FocusModeControl control = tab->listModel().control(row);
        for (const FocusModeSegment& segment : control.segments) {
            EXPECT_FALSE(segment.enabled) << tab->listModel().row(row).bundleId << ' ' << segment.title;
        }
    }
    EXPECT_FALSE(restoreButton()->isEnabled());

    // The process exits in real time while the controller polls in virtual time. Waiting for the
    // real exit first means that advancing by one kQuitPoll is enough for the poll to find the app
    // gone.
    ASSERT_TRUE(testing::waitUntilGone(pid, std::chrono::seconds(10)));
    executor.advance(FocusController::kQuitPoll);
    ASSERT_TRUE(executor.runUntil([&] { return snapshot().vaultedBundleIds.contains(chat.id) && !snapshot().busy; }));
    EXPECT_FALSE(fs::exists(original));
    EXPECT_TRUE(fs::exists(configDir() / "vault" / (chat.id + ".app")));
    // back() takes the latest call, which must unregister the path the bundle had before the move.
    EXPECT_EQ(lsregisterCalls().back(), nlohmann::json::array({"-u", original}));
}

TEST_F(FocusTabViewTest, RescanReadsRunningAppsAtOnceAndInstalledAppsLater) {
    const FocusTestApp late = makeApp("Late");
    children.push_back(late.bundle->launch());
    const auto lists = [&](const auto& apps) {
        return std::ranges::any_of(apps, [&](const auto& app) { return app.bundleId == late.id; });
    };
    KitButton* rescan = nullptr;
    for (QAbstractButton* button : tab->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == QStringLiteral("Rescan installed apps")) rescan = dynamic_cast<KitButton*>(button);
    }
    ASSERT_NE(rescan, nullptr);
    rescan->click();
    // The executor does not run between the click and these two checks, so they separate what the
    // click does directly from the scan it leaves to the executor.
    EXPECT_TRUE(lists(parts().workload().runningApps().value()));
    EXPECT_FALSE(lists(focus().installedFocusApps().value()));
    ASSERT_TRUE(executor.runUntil([&] { return lists(focus().installedFocusApps().value()); }));
    settle();
    EXPECT_TRUE(tab->listModel().row(rowOf(late)).running);
}

TEST_F(FocusTabViewTest, AClickOnTheErrorBannerClearsIt) {
    focus().focus().lastError = "Something went wrong";
    // The error is set on the controller directly, so publish() is needed to bring it into the
    // snapshot the tab shows.
    focus().focus().publish();
    settle();
    ASSERT_TRUE(tab->errorBanner().isVisible());
    QTest::mouseClick(&tab->errorBanner(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(snapshot().lastError);
    EXPECT_FALSE(tab->errorBanner().isVisible());
}

TEST_F(FocusTabViewTest, OnlyTheSessionCardFollowsTheClockAndOnlyWhileASessionRuns) {
    const auto tenSeconds = [&] {
        // Single seconds with event processing after each, because Qt merges pending repaints: one
        // jump of ten seconds could not show ten separate redraws.
        for (int second = 0; second < 10; ++second) {
            executor.advance(std::chrono::seconds(1));
            QApplication::processEvents();
        }
    };
    const int idle = tab->sessionCardRedraws();
    tenSeconds();
    EXPECT_EQ(tab->sessionCardRedraws(), idle) << "no session: nothing follows the clock";

    FocusTab::startSession(focus(), 25);
    // The refresh after the start runs on one pass, its painting on the next.
    settle();
    settle();
    const int paints = tab->rowDelegate().paints();
    const int redraws = tab->sessionCardRedraws();
    // Without at least one painted row, the unchanged paint count at the end would prove nothing.
    ASSERT_GT(paints, 0);
    tenSeconds();
    // Ten one-second steps give exactly ten redraws of the card, while the rows' paint count stays
    // where it was.
    EXPECT_EQ(tab->sessionCardRedraws() - redraws, 10);
    EXPECT_EQ(tab->rowDelegate().paints(), paints);
}

} // namespace
} // namespace qvn
