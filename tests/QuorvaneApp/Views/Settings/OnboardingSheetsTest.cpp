// The setup and the tour as the dashboard presents them, on Qt's offscreen
// platform over a real AppState in a temporary home, configuration folder
// and platform root: what each dismissal saves (and that putting a sheet
// away is none), the sheet that refuses Escape, Return, the helper step and
// the tour's page animation.

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Settings/SetupView.hpp"
#include "QuorvaneApp/Views/Settings/StepSheet.hpp"
#include "QuorvaneApp/Views/Settings/WhatsNewView.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "ShownText.hpp"
#include "Views/Dashboard/DashboardSheetsFixture.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace qvn {
namespace {

// Opens the real sheets over a config.json of the test's choosing. The order is fixed: show()
// writes the file and builds the dashboard, showSetup() or showTour() on the state asks for a
// sheet, and settle() lets it appear before dialog() or content() looks for it.
class OnboardingSheetsTest : public testing::DashboardSheetsFixture {
protected:

    // The dashboard with its real sheets over a configuration written first.
    void show(const nlohmann::json& config) {
        // The stream is a temporary, so the file is closed at the end of this statement and is
        // complete before the dashboard is built.
        std::ofstream(configDir() / "config.json") << config.dump();
        showDashboard();
    }
    QDialog* dialog(DashboardSheet sheet) const {
        QDialog* open = view->sheets().dialog(sheet);
        // A hidden dialog counts as none, so a null result means "not on show" and does not tell
        // whether the dialog still exists.
        return open && open->isVisible() ? open : nullptr;
    }
    // Our widgets have no meta-object: found by name, told apart by a cast.
    template <class View>
    View* content(DashboardSheet sheet, const char* name) const {
        QDialog* open = dialog(sheet);
        // Null when the sheet is not on show, when nothing in it has that name, or when the widget
        // is of another type; callers assert on it first.
        return open ? dynamic_cast<View*>(open->findChild<QWidget*>(name)) : nullptr;
    }
    void pressReturn(QDialog& open) {
        // The key is sent only once the dialog is the active window. A failed ASSERT leaves this
        // helper but not the calling test, which goes on to its own checks.
        open.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&open));
        QTest::keyClick(&open, Qt::Key_Return);
        settle();
    }
    std::string configText() const { return readWholeFile(configDir() / "config.json"); }
    nlohmann::json saved() const { return nlohmann::json::parse(configText()); }

};

TEST_F(OnboardingSheetsTest, SkipOnTheFirstSetupStepCompletesItAndLeavesTheChoices) {
    show({{"setupCompleted", false}, {"tourSeenVersion", "2.1"}, {"language", "en"}, {"uiStyle", "technical"}});
    state->dashboard().showSetup();
    settle();
    auto* setup = content<SetupView>(DashboardSheet::setup, "setup");
    ASSERT_NE(setup, nullptr);
    EXPECT_EQ(setup->sheet().size(), QSize(720, 620));
    EXPECT_FALSE(setup->sheet().back().isVisible());
    setup->sheet().skip().click();
    settle();
    EXPECT_EQ(dialog(DashboardSheet::setup), nullptr);
    EXPECT_FALSE(state->dashboard().setupVisible().value());
    const nlohmann::json config = saved();
    EXPECT_EQ(config["setupCompleted"], true);
    // The file began with 2.1, so ending the setup also marks the tour as seen.
    EXPECT_EQ(config["tourSeenVersion"], "3.0");
    EXPECT_EQ(config["language"], "en");
    EXPECT_EQ(config["uiStyle"], "technical");
}

TEST_F(OnboardingSheetsTest, TheSetupRefusesEscapeAndCloseAndFinishesWithReturnOnTheLastStep) {
    show({{"setupCompleted", false}});
    state->dashboard().showSetup();
    settle();
    QDialog* open = dialog(DashboardSheet::setup);
    ASSERT_NE(open, nullptr);
    QTest::keyClick(open, Qt::Key_Escape);
    // Escape and close() reach a dialog by different routes, so both are tried before looking.
    open->close();
    settle();
    ASSERT_EQ(dialog(DashboardSheet::setup), open) << "only Skip and the last step end the setup";
    EXPECT_TRUE(state->dashboard().setupVisible().value());

    auto* setup = content<SetupView>(DashboardSheet::setup, "setup");
    ASSERT_NE(setup, nullptr);
    pressReturn(*open);
    EXPECT_EQ(setup->model().step(), SetupStep::dependencies);
    const auto* explanation = setup->findChild<QLabel*>("helperExplanation");
    ASSERT_NE(explanation, nullptr);
    // The code words arrive as markup, and the next check makes sure that no backtick is left in
    // the text the user reads.
    EXPECT_TRUE(explanation->text().contains("<code>pmset</code>")) << explanation->text().toStdString();
    EXPECT_EQ(testing::shownText(*explanation).count('`'), 0);
    EXPECT_EQ(setup->findChild<QLabel*>("helperStatus")->text(), "Helper is not installed yet");
    EXPECT_EQ(setup->findChild<QWidget*>("install")->accessibleName(), "Install");

    // Moves from the dependencies to the last step, where the same button gets its finishing name.
    setup->sheet().primary().click();
    EXPECT_EQ(setup->sheet().primary().accessibleName(), "Start Using Quorvane");
    // The fallback is true, so a missing key fails as well: the file must still say false until
    // the last step is confirmed.
    EXPECT_EQ(saved().value("setupCompleted", true), false);
    pressReturn(*open);
    EXPECT_FALSE(state->dashboard().setupVisible().value());
    EXPECT_EQ(dialog(DashboardSheet::setup), nullptr);
    EXPECT_EQ(saved()["setupCompleted"], true);
}

TEST_F(OnboardingSheetsTest, ClosingASeenTourLeavesTheFileAsItWasAndClearsTheFlag) {
    show({{"setupCompleted", true}, {"tourSeenVersion", "3.0"}});
    // The raw text is kept, not the parsed values, so even a rewrite with the same settings in
    // another layout would be noticed.
    const std::string before = configText();
    state->dashboard().showTour();
    settle();
    QDialog* open = dialog(DashboardSheet::tour);
    ASSERT_NE(open, nullptr);
    ASSERT_NE(content<WhatsNewView>(DashboardSheet::tour, "tour"), nullptr);
    QTest::keyClick(open, Qt::Key_Escape);
    settle();
    EXPECT_EQ(dialog(DashboardSheet::tour), nullptr);
    EXPECT_FALSE(state->dashboard().tourVisible().value());
    EXPECT_EQ(configText(), before);
}

TEST_F(OnboardingSheetsTest, EscapeOrSkipMarksANewTourSeen) {
    for (const bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "Skip on page 2" : "Escape on page 1");
        // Written anew in each pass, since the pass before has left 3.0 in the file.
        show({{"setupCompleted", true}, {"tourSeenVersion", "2.1"}});
        state->dashboard().showTour();
        settle();
        auto* tour = content<WhatsNewView>(DashboardSheet::tour, "tour");
        ASSERT_NE(tour, nullptr);
        EXPECT_EQ(tour->sheet().size(), QSize(560, 480));
        if (skip) {
            tour->sheet().primary().click();
            EXPECT_EQ(tour->model().page().title, uiKey("Workload"));
            tour->sheet().skip().click();
        } else {
            QTest::keyClick(dialog(DashboardSheet::tour), Qt::Key_Escape);
        }
        settle();
        EXPECT_EQ(dialog(DashboardSheet::tour), nullptr);
        EXPECT_FALSE(state->dashboard().tourVisible().value());
        EXPECT_EQ(saved()["tourSeenVersion"], "3.0");
        // The window goes before the state it shows, and the next pass starts with neither.
        window.reset();
        state.reset();
    }
}

// Put away is not ended: the tour hidden with the dashboard, or minimised on
// its own, comes back on the page it showed, and only the user's own
// ending marks it seen.
TEST_F(OnboardingSheetsTest, APutAwayTourComesBackOnItsPageUnseen) {
    show({{"setupCompleted", true}, {"tourSeenVersion", "2.1"}});
    state->dashboard().showTour();
    settle();
    // A QPointer turns null when its dialog is deleted, so a new dialog that happened to get the
    // same address could not pass for the old one.
    const QPointer<QDialog> open = dialog(DashboardSheet::tour);
    ASSERT_NE(open, nullptr);
    // Turns to the second page, because a tour that started over on page one could not otherwise
    // be told from one that kept its place.
    content<WhatsNewView>(DashboardSheet::tour, "tour")->sheet().primary().click();
    const std::vector<std::pair<const char*, std::function<void()>>> hides{
        {"the dashboard minimised", [&] { window->showMinimized(); }},
        {"the tour minimised", [&] { open->showMinimized(); }},
    };
    for (const auto& [name, hide] : hides) {
        SCOPED_TRACE(name);
        hide();
        settle();
        // Needed only in the first case. When the tour alone was minimised the window is left as
        // it is, and the sheet has to come back without help.
        if (window->isMinimized()) window->showNormal();
        settle();
        ASSERT_EQ(dialog(DashboardSheet::tour), open.data()) << "the same sheet, shown again";
        EXPECT_FALSE(open->isMinimized());
        EXPECT_EQ(content<WhatsNewView>(DashboardSheet::tour, "tour")->model().page().title, uiKey("Workload"));
        EXPECT_TRUE(state->dashboard().tourVisible().value());
        EXPECT_EQ(saved()["tourSeenVersion"], "2.1");
    }
}

TEST_F(OnboardingSheetsTest, ReturnTurnsTheTourPageWhichAnimatesUnlessLowMotion) {
    show({{"setupCompleted", true}, {"tourSeenVersion", "3.0"}});
    state->dashboard().showTour();
    settle();
    auto* tour = content<WhatsNewView>(DashboardSheet::tour, "tour");
    ASSERT_NE(tour, nullptr);
    EXPECT_FALSE(tour->animating());
    pressReturn(*dialog(DashboardSheet::tour));
    EXPECT_EQ(tour->model().page().title, uiKey("Workload"));
    // pressReturn() settles before it returns, so the animation must still be running after that.
    EXPECT_TRUE(tour->animating());
    EXPECT_TRUE(tour->sheet().back().isVisible());

    // Set on the dashboard while the tour is open, so the sheet has to follow the change without
    // being opened again.
    setKitEnvironment(*view, KitEnvironment{.lowMotion = true});
    tour->sheet().primary().click();
    EXPECT_EQ(tour->model().page().title, uiKey("Feedback"));
    EXPECT_FALSE(tour->animating());
    const std::vector<double> widths = tour->sheet().dots().widths();
    // The third dot is the wide one, for the third page. Nothing is awaited after the click, so
    // the widths must be final at once.
    EXPECT_EQ(widths, (std::vector<double>{6, 6, 18}));
    EXPECT_EQ(tour->sheet().primary().accessibleName(), "Start exploring");
}

} // namespace
} // namespace qvn
