// The Settings tab on Qt's offscreen platform over the parts it takes (and
// those under them) in a temporary home, configuration folder and platform root: the language
// written for the next launch, the ice over two really frozen test apps,
// the agent-native question, and a confirmed restart that goes through the
// root's workspace, sudo and shutdown stand-ins, which only record it.

#include "QuorvaneApp/Views/Settings/SettingsTabView.hpp"

#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/SegmentButton.hpp"
#include "QuorvaneApp/Views/Kit/SegmentedControl.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"
#include "QuorvaneApp/Views/Settings/IconTileButton.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/ProcessWait.hpp"
#include "Views/ViewFixture.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;

class SettingsTabViewTest : public testing::ViewFixture {
protected:
    // The tab was built over the parts, so it goes before they do, and the base class cleans up
    // last. The started apps are let go only after the parts that may have frozen them. The
    // bundles are left to the fixture's destructor, so they outlast the processes launched from
    // them.
    void TearDown() override {
        tab.reset();
        dropParts();
        apps.clear();
        ViewFixture::TearDown();
    }

    // With no argument the file holds an empty object, so the tab starts from the defaults. A test
    // that needs a certain starting choice passes just those keys.
    void show(const nlohmann::json& config = nlohmann::json::object()) {
        // The stream is a temporary: it is flushed and closed at the end of this statement, so the
        // file is complete before the tab is built over the parts.
        std::ofstream(configDir() / "config.json") << config.dump();
        tab = std::make_unique<SettingsTabView>(parts().session(), parts().workload(), parts().leases(),
                                                parts().nuclear(), parts().dashboard());
        // The size is fixed so that the layout does not depend on the platform's default window
        // size.
        tab->resize(760, 1200);
        tab->show();
        settle();
    }
    // Runs one asynchronous part call to its end. The executor is pumped for at most 20 seconds,
    // and the closing settle lets the widgets catch up with what the task changed.
    template <class T>
    void finish(Task<T> task) {
        auto handle = spawn(executor, std::move(task));
        ASSERT_TRUE(executor.runUntil([&] { return handle.isDone(); }, 20s));
        settle();
    }
    // Our widgets have no meta-object: found by name, told apart by a cast.
    template <class W>
    W* named(const QString& name) const {
        // The search covers all descendants, and several widgets may share a name, so the loop
        // goes on until the cast to the wanted type succeeds.
        for (QWidget* each : tab->findChildren<QWidget*>(name)) {
            if (auto* found = dynamic_cast<W*>(each)) return found;
        }
        // Null means that no widget has both the name and the type; a test checks this before a
        // use that would otherwise crash.
        return nullptr;
    }
    // Finds a button by what the user sees or by what a screen reader is told, so buttons without
    // text can be reached too. The first match in child order wins.
    QAbstractButton* buttonTitled(const QString& title) const {
        for (QAbstractButton* each : tab->findChildren<QAbstractButton*>()) {
            if (each->text() == title || each->accessibleName() == title) return each;
        }
        return nullptr;
    }
    // Clicks a segment by its zero-based place in the control. In these tests "language" has the
    // system choice at 0 and English at 1, and "frostEffect" has off at 0 and glass at 3;
    // reordering the segments means changing these numbers.
    void choose(const QString& control, std::size_t segment) {
        auto* segmented = named<SegmentedControl>(control);
        ASSERT_NE(segmented, nullptr) << control.toStdString();
        segmented->segment(segment).click();
        settle();
    }
    // A missing label reads as an empty string, so a comparison with expected text fails in the
    // ordinary way and does not crash.
    QString labelText(const QString& name) const {
        auto* label = tab->findChild<QLabel*>(name);
        return label ? label->text() : QString();
    }
    // The file is parsed afresh on each call, so the expectations see what reached the disk and
    // not the state in memory.
    nlohmann::json savedConfig() const { return nlohmann::json::parse(readWholeFile(configDir() / "config.json")); }

    // A shell app with one child, in the root, so the workspace lists it.
    SampledApp launch() {
        // The suffix keeps the names and bundle identifiers of two launches apart, which matters
        // because the workload freezes and unfreezes by app.
        const std::string name = "Rime-" + testing::uniqueSuffix();
        bundles.push_back(std::make_unique<testing::FakeAppBundle>(
            root() / "Applications", name, testing::plistText("CFBundleIdentifier", "com.example." + name), "",
            "/bin/sh"));
        // The shell puts sleep in the background and waits for it, so it stays alive as a parent
        // with one child. Left alone, the pair ends after about 30 seconds.
        apps.push_back(bundles.back()->launch({"-c", "sleep 30 & wait"}));
        SampledApp app;
        app.name = name;
        app.bundleId = "com.example." + name;
        app.kind = "app";
        // The sample lists the shell's own pid and not its child's, so pids[0] is the process
        // whose state the tests follow.
        app.pids = {apps.back()->pid()};
        return app;
    }
    // The ice of this test's apps only: other tests stop processes too.
    std::vector<std::string> iceOver(std::vector<std::string> names) {
        // Works on a copy of the covered names, drops those the test did not ask about and sorts
        // the rest. Callers must therefore compare with a sorted list: for names {a, b}, a cover
        // of {z, b, a} comes back as {a, b}.
        std::vector<std::string> covered = parts().workload().frost().groupNames();
        std::erase_if(covered, [&](const std::string& name) { return std::ranges::find(names, name) == names.end(); });
        std::ranges::sort(covered);
        return covered;
    }
    nlohmann::json rootRecords(const std::string& file) const {
        const auto text = readRootFile("var/" + file);
        return text ? nlohmann::json::parse(*text).value("requests", nlohmann::json::array()) : nlohmann::json::array();
    }

    std::unique_ptr<SettingsTabView> tab;
    // Declared before the apps, so that even without TearDown the apps would be destroyed first
    // and their bundles after them.
    std::vector<std::unique_ptr<testing::FakeAppBundle>> bundles;
    std::vector<std::unique_ptr<testing::ChildGroup>> apps;
};

// Choosing a language changes what is stored and which segment is selected, but not the texts
// already on the screen.
TEST_F(SettingsTabViewTest, ALanguageIsWrittenForTheNextLaunchAndTheScreenKeepsItsTexts) {
    show();
    // Kept from before the choice, as the yardstick for texts that must not change while the app
    // runs.
    const QString caption = labelText("styleCaption");
    choose("language", 1);
    EXPECT_EQ(savedConfig()["language"], "en");
    // The choice is stored twice: in our configuration and in the app's AppleLanguages default,
    // which macOS reads when an app starts.
    EXPECT_EQ(appUserDefaults().stringList("AppleLanguages"), std::vector<std::string>{"en"});
    EXPECT_EQ(named<SegmentedControl>("language")->selectedIndex(), 1U);
    EXPECT_EQ(labelText("styleCaption"), caption);

    choose("language", 0);
    EXPECT_EQ(savedConfig()["language"], "system");
    // Following the system means that the default is absent, not that it holds an empty list.
    EXPECT_EQ(appUserDefaults().stringList("AppleLanguages"), std::nullopt);
}

TEST_F(SettingsTabViewTest, CaptionsAndTilesFollowTheConfigurationChangedElsewhere) {
    // Both values start opposite to the ones set below, so the expectations cannot pass unless the
    // tab followed the change.
    show({{"uiStyle", "friendly"}, {"appIconVariant", "dark"}});
    // The session is changed directly, without a click in the tab, as another part of the app
    // would do it.
    parts().session().setUIWritingStyle(UIWritingStyle::technical);
    parts().session().setAppIconVariant(AppIconVariant::light);
    settle();
    EXPECT_EQ(labelText("styleCaption").toStdString(), *enumDetail(UIWritingStyle::technical));
    EXPECT_EQ(named<SegmentedControl>("style")->selectedIndex(), 1U);
    EXPECT_EQ(labelText("iconCaption").toStdString(), *enumDetail(AppIconVariant::light));
    std::vector<IconTileButton*> tiles;
    // The tiles are picked out by their type alone, from all the widgets in the tab.
    for (QWidget* each : tab->findChildren<QWidget*>()) {
        if (auto* tile = dynamic_cast<IconTileButton*>(each)) tiles.push_back(tile);
    }
    // An assertion and not an expectation, because the lines below index both tiles.
    ASSERT_EQ(tiles.size(), 2U);
    // Run from the build tree, the app has no bundle and so no pictures.
    EXPECT_FALSE(tiles[0]->showsPicture());
    EXPECT_FALSE(tiles[1]->showsPicture());
    // The selection has moved from the first tile, where "dark" had put it, to the light one.
    EXPECT_FALSE(tiles[0]->tile().selected);
    EXPECT_TRUE(tiles[1]->tile().selected);
    EXPECT_EQ(tiles[1]->accessibleName(), "Use Light app icon");
}

TEST_F(SettingsTabViewTest, GlassCoversBothFrozenAppsAtOnceAndOffUncoversThemStillStopped) {
    show({{"frostEffect", "off"}});
    const SampledApp first = launch();
    const SampledApp second = launch();
    finish(parts().workload().freeze(first));
    finish(parts().workload().freeze(second));
    for (const SampledApp& app : {first, second}) {
        // A stop signal takes effect a moment after it is sent, so the test waits for the process
        // state 'T', stopped, before it goes on.
        ASSERT_TRUE(testing::waitUntil([&] { return testing::processState(app.pids[0]) == 'T'; }, 10s));
    }
    finish(parts().workload().refreshMemory(true));
    // The random suffixes can put either app first, so the expected names are sorted the same way
    // as iceOver sorts its answer.
    const std::vector<std::string> both = [&] {
        std::vector<std::string> names{first.name, second.name};
        std::ranges::sort(names);
        return names;
    }();
    // With the effect off, two frozen apps have no ice; this is the state from which the next
    // choice must cover both.
    EXPECT_TRUE(iceOver(both).empty());

    choose("frostEffect", 3);
    EXPECT_EQ(parts().session().config().value().frostEffect, FrostEffect::glass);
    // No app is frozen again in between: the choice alone covers those that were already stopped.
    EXPECT_EQ(iceOver(both), both);
    EXPECT_EQ(labelText("frostCaption").toStdString(), *enumDetail(FrostEffect::glass));

    choose("frostEffect", 0);
    EXPECT_EQ(savedConfig()["frostEffect"], "off");
    EXPECT_TRUE(iceOver(both).empty());
    // Removing the ice is a matter of looks only, and the processes must not start running because
    // of it.
    for (const SampledApp& app : {first, second}) EXPECT_EQ(testing::processState(app.pids[0]), 'T');
    // The off choice left both apps stopped, so they are set running again before teardown.
    finish(parts().workload().unfreeze(first.name));
    finish(parts().workload().unfreeze(second.name));
}

// Turning the rules off needs a confirmation. Until it is given, the switch and the saved value
// both stay on, and only the question's destructive button changes them.
TEST_F(SettingsTabViewTest, TheAgentSwitchStaysOnWhileAskedAndEscapeKeepsTheRules) {
    show({{"agentNativeRules", true}});
    auto* toggle = named<SwitchToggle>("agentRules");
    ASSERT_NE(toggle, nullptr);
    toggle->click();
    settle();
    ASSERT_NE(tab->agentQuestion(), nullptr);
    // The click has asked the question but not yet turned the switch, so the switch must not show
    // a state that has not been agreed to.
    EXPECT_TRUE(toggle->value());
    EXPECT_TRUE(tab->model().confirmAgentOff());
    // The key goes to the question itself, which takes Escape as a refusal.
    QTest::keyClick(tab->agentQuestion(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(tab->model().confirmAgentOff());
    EXPECT_TRUE(toggle->value());
    EXPECT_EQ(savedConfig()["agentNativeRules"], true);

    // After a refusal the same click must ask again; this time the answer is yes, and the new
    // value reaches the file.
    toggle->click();
    settle();
    tab->agentQuestion()->destructiveButton()->click();
    settle();
    EXPECT_FALSE(tab->model().confirmAgentOff());
    EXPECT_FALSE(toggle->value());
    EXPECT_EQ(savedConfig()["agentNativeRules"], false);
}

// The model keeps the mode being asked about as an optional value. Escape must empty it and leave
// no trace of a run: no busy key and no banner.
TEST_F(SettingsTabViewTest, EscapeOnTheNuclearAlertClearsItsModeAndStartsNothing) {
    show();
    buttonTitled("Shut Down…")->click();
    settle();
    ASSERT_NE(tab->nuclearAlert(), nullptr);
    EXPECT_EQ(tab->model().confirmNuclear(), NuclearMode::shutdown);
    QTest::keyClick(tab->nuclearAlert(), Qt::Key_Escape);
    settle();
    EXPECT_FALSE(tab->model().confirmNuclear());
    EXPECT_FALSE(parts().context().busy().contains(Nuclear::kBusyKey));
    EXPECT_FALSE(parts().context().banner().value());
}

// With the password-less rule in place the run needs no approval.
TEST_F(SettingsTabViewTest, AConfirmedRestartQuitsTheRootsAppsThenRecordsTheRestart) {
    // The rule is in place before the session checks for it; that check is what makes nuclearReady
    // true and the status line say so.
    writeRootFile("etc/sudoers.d/quorvane-app-shutdown", HelperInstaller::shutdownRule(loginName()));
    show();
    finish(parts().session().checkShutdownRule());
    ASSERT_TRUE(parts().session().nuclearReady().value());
    EXPECT_EQ(labelText("nuclearStatus"), "Passwordless shutdown ready");
    // Started before the restart is confirmed, so that the run finds at least one app of this root
    // to quit.
    const SampledApp app = launch();

    buttonTitled("Restart…")->click();
    settle();
    ConfirmDialog* alert = tab->nuclearAlert();
    ASSERT_NE(alert, nullptr);
    // The alert takes its title and button text from the mode, so these lines prove that the
    // question is about a restart and not a shutdown.
    EXPECT_EQ(alert->windowTitle(), "Restart this Mac?");
    EXPECT_EQ(alert->destructiveButton()->text(), "Restart");
    alert->destructiveButton()->click();
    settle();
    // The mode is cleared as soon as the answer is given, while the run itself still goes on.
    EXPECT_FALSE(tab->model().confirmNuclear());

    ASSERT_TRUE(executor.runUntil([&] {
        for (const auto& request : rootRecords("workspace.json")) {
            // The records may hold requests for other processes, so the one that counts is matched
            // by both its action and this app's pid.
            if (request["action"] == "terminate" && request["pid"] == app.pids[0]) return true;
        }
        return false;
    }, 60s));
    EXPECT_TRUE(rootRecords("shutdown.json").empty()) << "the apps are asked first";
    // The app ends in real time, which the executor's clock does not govern, so the wait here is a
    // real one too.
    EXPECT_TRUE(testing::waitUntilGone(app.pids[0], 60s));
    // The quit wait and the pause before the command pass in virtual time,
    // all at once (the app stays this test's unreaped child, so the wait
    // runs to its limit); the command then runs for real.
    executor.advance(Nuclear::kQuitLimit + Nuclear::kQuitPoll + Nuclear::kCommandPause);
    ASSERT_TRUE(executor.runUntil([&] { return !rootRecords("shutdown.json").empty(); }, 60s));
    // The whole array is compared, so a second command or a different mode would fail as well.
    EXPECT_EQ(rootRecords("shutdown.json"), nlohmann::json::parse(R"([{"action": "restart", "when": "now"}])"));
}

} // namespace
} // namespace qvn
