// The first-run setup's model over a real SessionControl in a temporary
// home and configuration folder: its steps, finishing, the saved choices,
// the helper card and the helper text's inline code.

#include "QuorvaneApp/State/Settings/SetupModel.hpp"

#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "QuorvaneApp/State/Settings/InlineCode.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "../AppStateFixture.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

class SetupModelTest : public testing::AppStateFixture {
protected:
    SetupModel& model() {
        // The first callback lowers the visible flag. The second reads the configuration file at
        // the very moment of dismissal, so a test can prove that saving came before it; reading
        // the file after finish() would not show the order. The session is made here too, so
        // writeConfig has to come before the first model().
        if (!model_) model_.emplace(makeSession(), [this] { setupVisible = false; }, [this] { dismissals.push_back(savedConfig()); });
        return *model_;
    }

    // Starts raised, as while the setup is on screen, so that a test can see it lowered.
    bool setupVisible = true;
    // The saved configuration as each dismissal found it.
    std::vector<nlohmann::json> dismissals;
    std::optional<SetupModel> model_;
};

TEST_F(SetupModelTest, EachStepShowsItsDotsBackAndPrimaryButton) {
    struct Case {
        SetupStep step;
        std::vector<bool> dots;
        bool back;
        std::string primary;
    };
    const std::vector<Case> cases{
        {SetupStep::welcome, {true, false, false}, false, "Continue"},
        {SetupStep::dependencies, {false, true, false}, true, "Continue"},
        {SetupStep::tour, {false, false, true}, true, "Start Using Quorvane"},
    };
    // The rows are in step order and the loop walks the one model through them, so each row relies
    // on the advance made by the row before.
    for (const Case& expected : cases) {
        EXPECT_EQ(model().step(), expected.step);
        EXPECT_EQ(model().steps().dots(), expected.dots);
        EXPECT_EQ(model().steps().showsBack(), expected.back);
        EXPECT_EQ(model().primaryTitle(), uiKey(expected.primary));
        // On the last step advance() finishes the setup, which would dismiss it before the back
        // button is tried.
        if (expected.step != SetupStep::tour) model().advance();
    }
    model().back();
    EXPECT_EQ(model().step(), SetupStep::dependencies);
    model().back();
    // One press more than there are steps to go back: the model is already at the welcome step and
    // has to stay there.
    model().back();
    EXPECT_EQ(model().step(), SetupStep::welcome);
    EXPECT_TRUE(dismissals.empty());
}

TEST_F(SetupModelTest, TheLastStepFinishesAndDismissesOnlyOnceEverythingIsSaved) {
    writeConfig({{"setupCompleted", false}, {"tourSeenVersion", "2.1"}});
    SetupModel& setup = model();
    int publications = 0;
    const Subscription counting = session().config().subscribe([&](const AppConfig&) { ++publications; });
    publications = 0;
    setup.advance();
    // Three advances in all: welcome to dependencies, dependencies to tour, and the third
    // finishes.
    model().advance();
    model().advance();
    // Two fields change but subscribers hear once, so nobody sees a completed setup with the old
    // tour version.
    EXPECT_EQ(publications, 1) << "the completed setup and the tour seen are one change";
    ASSERT_EQ(dismissals.size(), 1u);
    // This is the copy taken inside the dismissal callback, so both values were in the file by
    // then.
    EXPECT_EQ(dismissals[0]["setupCompleted"], true);
    EXPECT_EQ(dismissals[0]["tourSeenVersion"], "3.0");
    EXPECT_FALSE(setupVisible);
    EXPECT_TRUE(session().config().value().setupCompleted);
    EXPECT_EQ(session().config().value().tourSeenVersion, "3.0");
}

TEST_F(SetupModelTest, SkippingKeepsTheChoicesMadeAndMakesNoOthers) {
    writeConfig({{"language", "zh-Hans"}, {"setupCompleted", false}});
    model().chooseStyle(UIWritingStyle::technical);
    // Finishing straight from the first step is what skipping amounts to: the style just chosen
    // and the language from the file are both kept.
    model().finish();
    const nlohmann::json saved = savedConfig();
    EXPECT_EQ(saved["language"], "zh-Hans");
    EXPECT_EQ(saved["uiStyle"], "technical");
    EXPECT_EQ(saved["setupCompleted"], true);
    // The language came from the file and chooseLanguage was not called, so finishing must not
    // write the system's language list by itself.
    EXPECT_EQ(appUserDefaults().stringList("AppleLanguages"), std::nullopt);
}

TEST_F(SetupModelTest, ChoicesAreSavedAtOnceAndTheDescriptionFollowsTheStyle) {
    // No configuration was written, so this is the description of the default style.
    EXPECT_EQ(model().styleDescription(),
              verbatim("Short labels, icons and a legend. Best if you just want the app to keep the Mac awake."));
    model().chooseStyle(UIWritingStyle::technical);
    EXPECT_EQ(model().styleDescription(),
              verbatim("Explains the scheduler, the kernel readings and the limits of each control."));
    model().chooseLanguage(AppLanguage::english);
    EXPECT_EQ(model().language(), AppLanguage::english);
    EXPECT_EQ(savedConfig()["language"], "en");
    // Choosing a language writes two places: the application's own configuration and the
    // AppleLanguages list in the user defaults.
    EXPECT_EQ(appUserDefaults().stringList("AppleLanguages"), std::vector<std::string>{"en"});
    // The key may be missing or false; either way, making choices alone must not complete the
    // setup.
    EXPECT_FALSE(savedConfig().value("setupCompleted", false));
}

TEST(SetupHelperCard, FollowsReadinessAndShowsTheErrorVerbatim) {
    const UIText note =
        uiKey("Without it, starting a session cannot change sleep. The timer, Workload and Disk still work.");
    struct Case {
        bool ready;
        std::optional<std::string> error;
        HelperCard card;
    };
    // Readiness decides the title and the button, Reinstall or Install, while the note is the same
    // in each row. An error adds its own line and does not change the rest.
    const std::vector<Case> cases{
        {true, std::nullopt, {true, uiKey("Helper is running"), note, std::nullopt, uiKey("Reinstall")}},
        {false, std::nullopt, {false, uiKey("Helper is not installed yet"), note, std::nullopt, uiKey("Install")}},
        {false, "Helper socket unavailable.",
         {false, uiKey("Helper is not installed yet"), note, verbatim("Helper socket unavailable."), uiKey("Install")}},
        {false, "", {false, uiKey("Helper is not installed yet"), note, std::nullopt, uiKey("Install")}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(helperCard(c.ready, c.error), c.card) << c.ready << " " << c.error.value_or("-");
    }
}

TEST(SetupInlineCode, BacktickPairsBecomeCodeAndEverythingElseIsEscaped) {
    // Backticks pair from left to right. In "`a` then ` open" the first two enclose a and become a
    // code element, while the third has no partner and stays as typed. Escaping also applies
    // inside code, so `a<b>` gives a&lt;b&gt; between the tags, and text in other scripts passes
    // through unchanged.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"a rule for `pmset` and `shutdown`.", "a rule for <code>pmset</code> and <code>shutdown</code>."},
        {"为 `pmset` 和 `shutdown` 写入", "为 <code>pmset</code> 和 <code>shutdown</code> 写入"},
        {"<b>x</b> & `a<b>` \"q\"", "&lt;b&gt;x&lt;/b&gt; &amp; <code>a&lt;b&gt;</code> &quot;q&quot;"},
        {"one ` alone", "one ` alone"},
        {"`a` then ` open", "<code>a</code> then ` open"},
        {"", ""},
    };
    for (const auto& [text, markup] : cases) EXPECT_EQ(inlineCodeMarkup(text), markup) << text;
}

} // namespace
} // namespace qvn
