// The Settings tab's model: its cards as pure functions of what they read,
// and its actions over a real AppState in a temporary home and
// configuration folder, with the recording workspace opener.

#include "QuorvaneApp/State/Settings/SettingsTabModel.hpp"

#include "../AppStateFixture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;

TEST(SettingsTabCards, TheHelperCardShowsTheErrorVerbatimAndOnlyAReadyHelperAsRunning) {
    struct Case {
        bool ready;
        std::optional<std::string> error;
        SettingsHelperCard card;
    };
    // Each row gives the readiness and error that go in and the whole card expected out, so a
    // change to any field of the card shows up here. The error text is streamed after a failed
    // check to tell which row it was.
    const std::vector<Case> cases{
        {false, "Helper not responding", {false, uiKey("Helper not reachable"), verbatim("Helper not responding")}},
        // An unknown sleep state with no error.
        {false, std::nullopt, {false, uiKey("Helper not reachable"), std::nullopt}},
        {false, "", {false, uiKey("Helper not reachable"), std::nullopt}},
        {true, std::nullopt, {true, uiKey("Helper running"), std::nullopt}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(settingsHelperCard(each.ready, each.error), each.card) << each.error.value_or("none");
    }
}

TEST(SettingsTabCards, WithoutPicturesBothTilesShowTheSymbolAndOnlyTheChosenIsAmber) {
    // The light icon is the chosen one, yet the dark tile is still expected first: the order of
    // the tiles is fixed and does not follow the choice. Passing no resources folder is what
    // leaves both tiles without a picture.
    const std::vector<IconTile> tiles = iconTiles(AppIconVariant::light, std::nullopt);
    // This has to be an ASSERT, because the checks below index tiles 0 and 1 and a shorter vector
    // would be read out of range.
    ASSERT_EQ(tiles.size(), 2U);
    EXPECT_EQ(tiles[0].variant, AppIconVariant::dark);
    EXPECT_EQ(tiles[1].variant, AppIconVariant::light);
    for (const IconTile& tile : tiles) {
        EXPECT_FALSE(tile.picture);
        EXPECT_EQ(tile.fallbackSymbol, "app.dashed");
    }
    EXPECT_EQ(tiles[0].name, verbatim("Dark"));
    EXPECT_EQ(tiles[0].accessibleName, uiKey("Use %1 app icon", {"Dark"}));
    EXPECT_FALSE(tiles[0].selected);
    // The extra parentheses keep the commas inside the braces from being taken by the preprocessor
    // as further macro arguments.
    EXPECT_EQ(tiles[0].stroke, (Paint{palette::border, 1.0}));
    EXPECT_TRUE(tiles[1].selected);
    EXPECT_EQ(tiles[1].fill, (Paint{palette::amber, 0.13}));
    EXPECT_EQ(tiles[1].stroke, (Paint{palette::amber, 0.72}));
    EXPECT_EQ(tiles[1].strokeWidth, 1.5);

    // With a resources folder the picture is that folder joined with "Icons/" and the variant's
    // file name. The light tile at index 1 is checked although dark is chosen, so a picture does
    // not depend on being selected.
    const std::vector<IconTile> bundled = iconTiles(AppIconVariant::dark, fs::path("/B.app/Contents/Resources"));
    EXPECT_EQ(bundled[1].picture, fs::path("/B.app/Contents/Resources/Icons/icon-quorvane-mark-light.png"));
}

TEST(SettingsTabCards, TheNuclearCardAndAlertFollowReadinessAndTheMode) {
    EXPECT_EQ(nuclearCard(false), (NuclearCard{false, uiKey("First press asks for an administrator password once")}));
    EXPECT_EQ(nuclearCard(true), (NuclearCard{true, uiKey("Passwordless shutdown ready")}));
    EXPECT_EQ(nuclearAlert(NuclearMode::restart).title, uiKey("Restart this Mac?"));
    EXPECT_EQ(nuclearAlert(NuclearMode::restart).destructive, uiKey("Restart"));
    EXPECT_EQ(nuclearAlert(NuclearMode::shutdown).title, uiKey("Shut down this Mac?"));
    EXPECT_EQ(nuclearAlert(NuclearMode::shutdown).destructive, uiKey("Shut Down"));
    // Both modes share one message. The title and the destructive button are what tell a restart
    // from a shutdown.
    EXPECT_EQ(nuclearAlert(NuclearMode::shutdown).message, nuclearAlert(NuclearMode::restart).message);
}

TEST(SettingsTabCards, ValueCaptionsAreTheEnumerationsDetailsShownVerbatim) {
    // The setup's test expects this same sentence for the technical style, so new wording has to
    // be changed in both tests.
    EXPECT_EQ(styleCaption(UIWritingStyle::technical),
              verbatim("Explains the scheduler, the kernel readings and the limits of each control."));
    EXPECT_EQ(iconCaption(AppIconVariant::dark), verbatim("Charcoal tile with blue, white and coral quorvane marks."));
    EXPECT_EQ(frostCaption(FrostEffect::off), verbatim("No overlay; freezing still stops the app."));
}

class SettingsTabModelTest : public testing::AppStateFixture {
protected:
    // The application state and the model are built on the first call and reused afterwards. A
    // test that needs a prepared configuration must therefore call writeConfig before its first
    // model(), which is why several tests call model() once just to build it.
    SettingsTabModel& model() {
        if (!model_) {
            AppState& state = makeState();
            model_.emplace(state.session(), state.workload(), state.leases(), state.nuclear(), state.dashboard());
        }
        return *model_;
    }
    // Whether an action saved the configuration: it is gone until then.
    void forgetSavedConfig() const { fs::remove(configDir() / "config.json"); }
    bool configSaved() const { return fs::exists(configDir() / "config.json"); }
    // Every rules tick asks for the front app.
    int ticks() {
        finishAll();
        return fakeFrontApps->reads;
    }

    // Empty until model() is first called, which leaves a test time to write its configuration.
    std::optional<SettingsTabModel> model_;
};

TEST_F(SettingsTabModelTest, PressingTheChosenIconSavesAgain) {
    writeConfig({{"appIconVariant", "light"}});
    model();
    // The icon pressed next is already the chosen one, so its value in the old file would prove
    // nothing. With the file removed, reading "light" back shows that the press wrote it.
    forgetSavedConfig();
    model().chooseIcon(AppIconVariant::light);
    EXPECT_EQ(savedConfig()["appIconVariant"], "light");
    model().chooseIcon(AppIconVariant::dark);
    EXPECT_EQ(savedConfig()["appIconVariant"], "dark");
    EXPECT_EQ(model().config().appIconVariant, AppIconVariant::dark);
    // Index 0 is the dark tile, so the model's tiles follow the choice just made.
    EXPECT_TRUE(model().iconTiles()[0].selected);
}

TEST_F(SettingsTabModelTest, SetupAndTourButtonsSetOnlyTheirFlags) {
    writeConfig({{"setupCompleted", true}, {"tourSeenVersion", "3.0"}});
    model();
    forgetSavedConfig();
    DashboardActivity& dashboard = state().dashboard();
    model().runSetupAgain();
    EXPECT_TRUE(dashboard.setupVisible().value());
    EXPECT_FALSE(dashboard.tourVisible().value());
    // The setup flag is still up from runSetupAgain. It has to be lowered here, or the check after
    // showTour could not tell whether showTour had raised it.
    dashboard.hideSetup();
    model().showTour();
    EXPECT_TRUE(dashboard.tourVisible().value());
    EXPECT_FALSE(dashboard.setupVisible().value());
    // One check for both buttons: no file has come back since it was removed, so neither of them
    // saved. The stored completion and tour version also keep their old values, although the setup
    // and the tour are shown again.
    EXPECT_FALSE(configSaved());
    EXPECT_TRUE(model().config().setupCompleted);
    EXPECT_EQ(model().config().tourSeenVersion, "3.0");
}

TEST_F(SettingsTabModelTest, TurningAgentRulesOffOnlyAsksAndCancelKeepsThemOn) {
    writeConfig({{"agentNativeRules", true}});
    model();
    forgetSavedConfig();
    // Switching off is done in two steps. This call only raises the question, and the rules stay
    // on until turnAgentRulesOff confirms it.
    model().switchAgentRules(false);
    EXPECT_TRUE(model().confirmAgentOff());
    // The cancel path: closing the question withdraws it and leaves both the setting and the file
    // alone.
    model().agentQuestionClosed();
    EXPECT_FALSE(model().confirmAgentOff());
    EXPECT_TRUE(model().config().agentNativeRules);
    EXPECT_FALSE(configSaved());

    model().switchAgentRules(false);
    // Confirming does two things at once: it lowers the question and saves the rules as off.
    model().turnAgentRulesOff();
    EXPECT_FALSE(model().confirmAgentOff());
    EXPECT_EQ(savedConfig()["agentNativeRules"], false);
}

TEST_F(SettingsTabModelTest, SwitchingToWhatIsAlreadySetChangesNothing) {
    writeConfig({{"agentNativeRules", true}});
    model();
    // Read after the model is built, so ticks made while starting up belong to the baseline and
    // are not blamed on the switch below.
    const int before = ticks();
    forgetSavedConfig();
    model().switchAgentRules(true);
    EXPECT_EQ(ticks(), before) << "no rules tick";
    EXPECT_FALSE(configSaved());

    // Switched off elsewhere while the question was open.
    model().switchAgentRules(false);
    // This goes past the model, straight to the part that holds the setting. The file is forgotten
    // only after it, so that a save made here is not mistaken for one made by turnAgentRulesOff.
    state().leases().setAgentNativeRules(false);
    forgetSavedConfig();
    model().turnAgentRulesOff();
    // The question closes even though there was nothing left to switch off.
    EXPECT_FALSE(model().confirmAgentOff());
    EXPECT_FALSE(configSaved());

    // Turning the rules on needs no question; one call changes the setting and saves it.
    model().switchAgentRules(true);
    EXPECT_EQ(savedConfig()["agentNativeRules"], true);
    EXPECT_GT(ticks(), before) << "turning it on ticks at once";
}

TEST_F(SettingsTabModelTest, TheNuclearQuestionCarriesItsModeUntilItCloses) {
    model().askNuclear(NuclearMode::restart);
    // The next line dereferences the alert, so the test must stop here if there is none.
    ASSERT_TRUE(model().pendingNuclearAlert());
    EXPECT_EQ(model().pendingNuclearAlert()->title, uiKey("Restart this Mac?"));
    model().nuclearAlertClosed();
    // The pending mode and the alert go together: closing clears both, and asking again stores the
    // new mode.
    EXPECT_FALSE(model().confirmNuclear());
    EXPECT_FALSE(model().pendingNuclearAlert());
    model().askNuclear(NuclearMode::shutdown);
    EXPECT_EQ(model().confirmNuclear(), NuclearMode::shutdown);
}

TEST_F(SettingsTabModelTest, TheAboutCardOpensItsPagesAndTheFeedbackSheet) {
    model().openTip();
    model().openReadme();
    model().sendFeedback();
    // A cast to a reference throws std::bad_cast if the opener is of another type, so the test
    // fails there and does not go on to check a wrong object.
    auto& opener = dynamic_cast<RecordingWorkspaceOpener&>(state().context().workspaceOpener());
    // The addresses are compared as a whole list, which checks their order and also that
    // sendFeedback opened no page of its own.
    EXPECT_EQ(opener.opened, (std::vector<std::string>{"https://quorvane.invalid/tip", "https://quorvane.invalid/readme"}));
    EXPECT_TRUE(state().dashboard().feedbackVisible().value());
}

} // namespace
} // namespace qvn
