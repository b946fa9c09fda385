// The Dock side of the delegate on a real application state: the icon of
// the configured variant, the badge and menu of the apps frozen by the real
// sampler, and a click on the tile. The simulated Dock records what the
// delegate does; the Qt form paints the badge into the application icon.

#include "Shell/AppDelegateFixture.hpp"

#include "QuorvaneApp/Shell/SimulatedDock.hpp"
#include "QuorvaneApp/State/DockModel.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QVNCore/Async/Detached.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/ProcessWait.hpp"

#include <QGuiApplication>
#include <QIcon>
#include <QMenu>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::processState;
using testing::visibleTopLevel;

// Runs the delegate with a bundle of the test's own, so that each test decides which icon variants
// exist, and compares what reaches the Dock with the icons of the built bundle. DockTest can put a
// SimulatedDock in place through dockFactory before the launch and then read its icons, badge and
// menu; DockQtFormTest launches without it and looks at the application icon and the status menu.
// Freezing goes through the real workload on a shell process, whose state is read beside the
// badge. Work that depends on time needs driveUntil, which moves the virtual clock on until a
// condition holds.
const fs::path kBuiltResources = QVN_APP_BUNDLE "/Contents/Resources";

// Brought to one pixel format because QImage's equality compares the format as well as the pixels.
// A file that cannot be read gives a null image, and the conversion keeps it null.
QImage builtIcon(AppIconVariant variant) {
    return QImage(QString::fromStdString(appIconFile(kBuiltResources, variant).string()))
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// An icon that has been through a QIcon or a pixmap may come back in another format; this is the
// one builtIcon uses.
QImage comparable(const QImage& image) { return image.convertToFormat(QImage::Format_ARGB32_Premultiplied); }

class DockTest : public testing::AppDelegateFixture {
protected:
    void SetUp() override {
        AppDelegateFixture::SetUp();
        bundle_ = root().parent_path() / "Quorvane.app";
        fs::create_directories(resources() / "Icons");
        // Has to be in place before the launch, since the delegate takes its icon files from the
        // main bundle. The Icons folder exists but is given no icon here, so a test calls addIcon
        // for each variant it wants found.
        mainBundle = MainBundle(bundle_);
    }
    void TearDown() override {
        AppDelegateFixture::TearDown();
        // The window icon belongs to the application object and would outlast the delegate, so the
        // next test would start with this one's icon.
        QGuiApplication::setWindowIcon(QIcon());
    }

    fs::path resources() const { return bundle_ / "Contents" / "Resources"; }
    // The drawn icon of the variant, into the test's bundle.
    void addIcon(AppIconVariant variant) const {
        // copy_file throws when the target exists, so a variant can be added once, or again after
        // its file is removed.
        fs::copy_file(appIconFile(kBuiltResources, variant), appIconFile(resources(), variant));
    }
    // The factory has to be set before launch, where the delegate makes its Dock; until then dock
    // is null. A map passed in replaces the default one whole, QVN_SKIP_SETUP included.
    void launchOnSimulatedDock(std::map<std::string, std::string> variables = {{"QVN_SKIP_SETUP", "1"}}) {
        dockFactory = SimulatedDock::factory(dock);
        launch(std::move(variables));
    }
    // The configuration delivered again, with the variant.
    void deliver(AppIconVariant variant) {
        delegate->state().session().setAppIconVariant(variant);
        turn();
    }

    // Announces a configuration whose icon variant is unchanged.
    void changeAnotherSetting() {
        SessionControl& session = delegate->state().session();
        // Flipped rather than set to a fixed value, which might equal the current one and then
        // announce nothing.
        session.setKeepDisplayAwake(!session.config().value().keepDisplayAwake);
        turn();
    }

    // A shell app with one child, both sleeping, frozen by the sampler.
    std::string freezeAnApp() {
        const std::string name = "Floe-" + testing::uniqueSuffix();
        apps_.push_back(std::make_unique<testing::FakeAppBundle>(
            root(), name, testing::plistText("CFBundleIdentifier", "com.example." + name), "", "/bin/sh"));
        // The wait keeps the shell alive and asleep beside its child. Without it the shell would
        // end as soon as it had started sleep, and there would be no process left to freeze.
        processes_.push_back(apps_.back()->launch({"-c", "sleep 30 & wait"}));
        SampledApp app;
        app.name = name;
        app.kind = "app";
        app.pids = {appPid()};
        drive(delegate->state().workload().freeze(app));
        // T is the state of a process stopped by a signal; a shell waiting for its child shows S.
        EXPECT_EQ(processState(appPid()), 'T');
        return name;
    }
    // The app launched last, so freezeAnApp must have run first: back() on an empty vector is
    // undefined.
    pid_t appPid() const { return processes_.back()->pid(); }
    // Runs what is due and what worker threads post, moving the virtual
    // clock on in small steps (the state's timers never leave the queue
    // empty), until `holds`; only a hang runs out of time.
    bool driveUntil(const std::function<bool()>& holds) {
        return testing::stepUntil(holds, [&] {
            executor.runUntil(holds, 20ms);
            QCoreApplication::processEvents();
            // The condition is asked again before the clock moves, so that time does not run on
            // past the step that fulfilled it.
            if (!holds()) executor.advance(50ms);
        });
    }
    void drive(Task<void> task) {
        const auto handle = spawn(executor, std::move(task));
        EXPECT_TRUE(driveUntil([&] { return handle.isDone(); }));
        turn();
    }
    // The process waking and the menu emptying need not fall in the same step, so both are
    // awaited. S means that the shell is back in its wait.
    bool resumed() {
        return driveUntil([&] { return processState(appPid()) == 'S' && delegate->dock()->menu().empty(); });
    }

    SimulatedDock* dock = nullptr;

private:
    fs::path bundle_;
    std::vector<std::unique_ptr<testing::FakeAppBundle>> apps_;
    // Declared after apps_ and so destroyed before it: the processes' handles go before the
    // bundles they were launched from.
    std::vector<std::unique_ptr<testing::ChildGroup>> processes_;
};

TEST_F(DockTest, TheBundleHoldsBothIcons) {
    const QImage dark = builtIcon(AppIconVariant::dark);
    const QImage light = builtIcon(AppIconVariant::light);
    // Two null images compare equal, so the other tests' comparisons mean something only if both
    // files load. They also need the two variants to differ, which is checked last.
    ASSERT_FALSE(dark.isNull());
    ASSERT_FALSE(light.isNull());
    EXPECT_EQ(dark.width(), dark.height());
    EXPECT_NE(dark, light);
}

TEST_F(DockTest, EachNewVariantAppliesItsIconOnce) {
    addIcon(AppIconVariant::dark);
    addIcon(AppIconVariant::light);
    launchOnSimulatedDock();
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(delegate->dock()->appliedIconVariant(), AppIconVariant::dark);

    deliver(AppIconVariant::light);
    // The repeated variant must add no icon: the launch and three deliveries make dark, light,
    // dark, which is three icons and not four.
    deliver(AppIconVariant::light);
    deliver(AppIconVariant::dark);
    ASSERT_EQ(dock->icons().size(), 3U);
    EXPECT_EQ(comparable(dock->icons()[0]), builtIcon(AppIconVariant::dark));
    EXPECT_EQ(comparable(dock->icons()[1]), builtIcon(AppIconVariant::light));
    EXPECT_EQ(comparable(dock->icons()[2]), builtIcon(AppIconVariant::dark));
    EXPECT_EQ(delegate->dock()->appliedIconVariant(), AppIconVariant::dark);
}

TEST_F(DockTest, AMissingIconChangesNothingAndIsTriedAgainWithTheNextConfiguration) {
    launchOnSimulatedDock();
    EXPECT_EQ(delegate->dock()->appliedIconVariant(), std::nullopt);

    // Setting the variant it already has announces nothing; the next
    // configuration that changes anything else tries the icon again.
    addIcon(AppIconVariant::dark);
    deliver(AppIconVariant::dark);
    EXPECT_EQ(delegate->dock()->appliedIconVariant(), std::nullopt);
    changeAnotherSetting();
    EXPECT_EQ(delegate->dock()->appliedIconVariant(), AppIconVariant::dark);

    // The configuration now says light but there is no file for it, so the dark icon stays
    // applied.
    deliver(AppIconVariant::light);
    EXPECT_EQ(delegate->dock()->appliedIconVariant(), AppIconVariant::dark);
    // A file that is there but is no image is missing too.
    { std::ofstream(appIconFile(resources(), AppIconVariant::light)) << "not a picture"; }
    deliver(AppIconVariant::light);
    EXPECT_EQ(delegate->dock()->appliedIconVariant(), AppIconVariant::dark);
    EXPECT_EQ(dock->icons().size(), 1U);

    // Removed first because addIcon does not overwrite. The configuration already says light, so
    // it takes a change of another setting to have the icon tried again.
    fs::remove(appIconFile(resources(), AppIconVariant::light));
    addIcon(AppIconVariant::light);
    changeAnotherSetting();
    EXPECT_EQ(delegate->dock()->appliedIconVariant(), AppIconVariant::light);
    ASSERT_EQ(dock->icons().size(), 2U);
    EXPECT_EQ(comparable(dock->icons()[1]), builtIcon(AppIconVariant::light));
}

TEST_F(DockTest, AClickOnTheTileShowsTheDashboardWithActivation) {
    launchOnSimulatedDock({{"QVN_SMOKE_DASHBOARD", ""}});
    // Closed first, so that the window seen afterwards can only have come from the click.
    delegate->dashboard()->close();
    dock->reopen();
    ASSERT_TRUE(delegate->dashboard()->isVisible());
    EXPECT_FALSE(delegate->dashboard()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_TRUE(delegate->state().dashboard().dashboardVisible().value());
}

TEST_F(DockTest, AFrozenAppIsCountedOnTheBadgeAndTheDockMenuResumesIt) {
    launchOnSimulatedDock();
    EXPECT_EQ(dock->badge(), std::nullopt);
    EXPECT_TRUE(dock->menu().empty());

    const std::string name = freezeAnApp();
    EXPECT_EQ(dock->badge(), "1");
    // A copy, because the Dock's own menu changes when the app is resumed while this entry is
    // still in use.
    const std::vector<StatusMenuEntry> menu = dock->menu();
    EXPECT_EQ(menu, dockMenuEntries({name}));

    // An entry that names no app does nothing.
    StatusMenuEntry nameless = menu.at(1);
    nameless.representedName.reset();
    dock->choose(nameless);
    // Gives a mistaken resume the chance to happen before the state is checked.
    turn();
    EXPECT_EQ(processState(appPid()), 'T');
    EXPECT_EQ(dock->badge(), "1");

    dock->choose(menu.at(1));
    ASSERT_TRUE(resumed());
    turn();
    EXPECT_EQ(dock->badge(), std::nullopt) << "the last app resumed takes the badge away";
}

class DockQtFormTest : public DockTest {};

// The first action with exactly this text, or null; the last test relies on the null to show that
// the Frozen apps entry has gone.
QAction* actionTitled(const QList<QAction*>& actions, const QString& text) {
    for (QAction* action : actions) {
        if (action->text() == text) return action;
    }
    return nullptr;
}

// sendEvent delivers the right-button release before it returns, so the menu can be looked up at
// once. The result is null if no such menu is visible, which the callers assert.
QMenu* openStatusMenu() {
    QWidget* strip = visibleTopLevel("statusStrip");
    const QPointF inside(5, 5);
    QMouseEvent release(QEvent::MouseButtonRelease, inside, strip->mapToGlobal(inside), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(strip, &release);
    return qobject_cast<QMenu*>(visibleTopLevel("statusMenu"));
}

// Asked for at the built icon's size, so that the two can be compared pixel by pixel.
QImage applicationIcon() {
    return comparable(QGuiApplication::windowIcon().pixmap(builtIcon(AppIconVariant::dark).size()).toImage());
}

// Takes half the width for both directions, so the image must be square. For one 512 wide, half is
// 256: the top right quarter starts at (256, 0), the bottom left one at (0, 256).
QImage quarter(const QImage& image, bool topRight) {
    const int half = image.width() / 2;
    return image.copy(topRight ? half : 0, topRight ? 0 : half, half, half);
}

TEST_F(DockQtFormTest, TheStatusMenuResumesAFrozenAppAndTheIconCarriesTheBadgeMeanwhile) {
    addIcon(AppIconVariant::dark);
    launch();
    const QImage plain = builtIcon(AppIconVariant::dark);
    EXPECT_EQ(applicationIcon(), plain);

    const std::string name = freezeAnApp();
    QMenu* menu = openStatusMenu();
    ASSERT_NE(menu, nullptr);
    QAction* frozen = actionTitled(menu->actions(), "Frozen apps (1)");
    ASSERT_NE(frozen, nullptr);
    ASSERT_NE(frozen->menu(), nullptr);
    const QImage badged = applicationIcon();
    fs::create_directories(QVN_TEST_OUTPUT_DIR);
    badged.save(QVN_TEST_OUTPUT_DIR "/dock-badge.png");
    // The badge must change the top right quarter and leave the bottom left one as it was, pixel
    // for pixel.
    EXPECT_NE(quarter(badged, true), quarter(plain, true));
    EXPECT_EQ(quarter(badged, false), quarter(plain, false)) << "the badge stays in its corner";

    QAction* unfreeze = actionTitled(frozen->menu()->actions(), QString::fromStdString("Unfreeze " + name));
    ASSERT_NE(unfreeze, nullptr);
    unfreeze->trigger();
    menu->close();
    ASSERT_TRUE(resumed());
    turn();
    menu = openStatusMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionTitled(menu->actions(), "Frozen apps (1)"), nullptr);
    EXPECT_EQ(menu->actions().at(2)->text(), "Timer");
    EXPECT_EQ(applicationIcon(), plain);
}

} // namespace
} // namespace qvn
