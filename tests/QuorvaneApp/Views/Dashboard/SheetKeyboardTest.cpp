// Keys typed into the dashboard's sheets the moment they open, on Qt's
// offscreen platform: each key goes to the sheet's window as the platform
// delivers it, to whatever widget holds the focus. No sheet opens with a
// button in the focus, nor gives one the focus when it is clicked, so
// Space presses nothing; the feedback sheet takes typing into its message,
// and Tab moves on from there, each stop marked.

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"
#include "QuorvaneApp/Views/Feedback/FeedbackView.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Settings/SetupView.hpp"
#include "QuorvaneApp/Views/Settings/StepSheet.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "TabStops.hpp"
#include "Views/Dashboard/DashboardSheetsFixture.hpp"

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <QTranslator>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace qvn {
namespace {

class SheetKeyboardTest : public testing::DashboardSheetsFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        std::ofstream(configDir() / "config.json")
            << nlohmann::json{{"setupCompleted", false}, {"tourSeenVersion", "2.1"}}.dump();
        showDashboard();
    }

    // The sheet, open and active: keys reach it.
    QDialog* open(DashboardSheet sheet) {
        view->sheets().show(sheet);
        settle();
        QDialog* dialog = view->sheets().dialog(sheet);
        if (dialog == nullptr || !QTest::qWaitForWindowActive(dialog)) return nullptr;
        return dialog;
    }
    bool shown(DashboardSheet sheet) const {
        const QDialog* dialog = view->sheets().dialog(sheet);
        return dialog != nullptr && dialog->isVisible();
    }
    void type(QDialog& dialog, const std::string& text) {
        for (const char c : text) QTest::keyClick(dialog.windowHandle(), c);
        settle();
    }
    void press(QDialog& dialog, Qt::Key key) {
        QTest::keyClick(dialog.windowHandle(), key);
        settle();
    }
    nlohmann::json saved() const { return nlohmann::json::parse(readWholeFile(configDir() / "config.json")); }

};

TEST_F(SheetKeyboardTest, NoSheetOpensWithAButtonInTheFocusSoSpaceLeavesEveryOneOpen) {
    for (const DashboardSheet sheet : {DashboardSheet::setup, DashboardSheet::tour, DashboardSheet::feedback,
                                       DashboardSheet::workloadGuide, DashboardSheet::decisionLog,
                                       DashboardSheet::backpackSettings}) {
        SCOPED_TRACE(static_cast<int>(sheet));
        QDialog* dialog = open(sheet);
        ASSERT_NE(dialog, nullptr);
        const QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(dialog->isAncestorOf(focus));
        EXPECT_EQ(qobject_cast<const QAbstractButton*>(focus), nullptr) << focus->accessibleName().toStdString();
        press(*dialog, Qt::Key_Space);
        EXPECT_TRUE(shown(sheet));
        view->sheets().hide(sheet);
        settle();
    }
    EXPECT_EQ(saved()["setupCompleted"], false);
}

TEST_F(SheetKeyboardTest, AClickedButtonTakesNoFocusAndTabReachesButtonsForSpace) {
    QDialog* dialog = open(DashboardSheet::setup);
    ASSERT_NE(dialog, nullptr);
    auto* setup = dynamic_cast<SetupView*>(dialog->findChild<QWidget*>("setup"));
    ASSERT_NE(setup, nullptr);
    QTest::mouseClick(&setup->sheet().primary(), Qt::LeftButton);
    settle();
    ASSERT_EQ(setup->model().step(), SetupStep::dependencies);
    press(*dialog, Qt::Key_Space);
    EXPECT_EQ(setup->model().step(), SetupStep::dependencies) << "Space pressed the clicked Continue again";

    press(*dialog, Qt::Key_Return);
    EXPECT_EQ(setup->model().step(), SetupStep::tour);
    press(*dialog, Qt::Key_Escape);
    EXPECT_TRUE(shown(DashboardSheet::setup)) << "the setup refuses Escape";
    EXPECT_EQ(saved()["setupCompleted"], false);

    // The first stop of Tab is "Skip", which Space then presses.
    press(*dialog, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &setup->sheet().skip());
    press(*dialog, Qt::Key_Space);
    EXPECT_FALSE(shown(DashboardSheet::setup));
    EXPECT_EQ(saved()["setupCompleted"], true);
}

TEST_F(SheetKeyboardTest, TypingGoesIntoANewFeedbackMessageAndTabMovesOnToSend) {
    QDialog* dialog = open(DashboardSheet::feedback);
    ASSERT_NE(dialog, nullptr);
    auto* feedback = dynamic_cast<FeedbackView*>(dialog->findChild<QWidget*>("feedback"));
    ASSERT_NE(feedback, nullptr);
    type(*dialog, "The timer stopped");
    EXPECT_TRUE(shown(DashboardSheet::feedback));
    EXPECT_EQ(feedback->form().message(), "The timer stopped");
    EXPECT_FALSE(std::filesystem::exists(configDir() / "feedback-outbox.json"));

    const auto* send = dialog->findChild<QAbstractButton*>("send");
    ASSERT_NE(send, nullptr);
    press(*dialog, Qt::Key_Tab);
    EXPECT_NE(QApplication::focusWidget(), &feedback->caret());
    for (int tabs = 1; tabs < 10 && QApplication::focusWidget() != send; ++tabs) press(*dialog, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), send);
    EXPECT_EQ(feedback->form().message(), "The timer stopped");

    press(*dialog, Qt::Key_Escape);
    EXPECT_FALSE(shown(DashboardSheet::feedback));
}

// Buttons take the focus from Tab only, and a focused button looks like
// any other without a mark: every stop of Tab shows where it is, in the
// sheets and on the dashboard, in English and in Chinese.
TEST_F(SheetKeyboardTest, EveryStopOfTabShowsTheFocus) {
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese ? "Chinese" : "English");
        QTranslator table;
        if (chinese) {
            ASSERT_TRUE(loadTranslation(table, AppLanguage::chinese));
            QCoreApplication::installTranslator(&table);
        }
        const auto expectEveryStopMarked = [&](QWidget& window, const std::string& name, std::size_t fewest) {
            const testing::TabStops stops = testing::tabRound(window, [this] { settle(); },
                                                              "tab-" + name + (chinese ? "-zh" : "-en"));
            EXPECT_GE(stops.names.size(), fewest) << name;
            EXPECT_TRUE(stops.unmarked.empty()) << name << ": " << ::testing::PrintToString(stops.unmarked);
        };
        QDialog* feedback = open(DashboardSheet::feedback);
        ASSERT_NE(feedback, nullptr);
        // After the message: the e-mail, the switch and Send, which looked
        // alike, then the close button and the form's segments.
        type(*feedback, "The timer stopped");
        expectEveryStopMarked(*feedback, "feedback", 6);
        view->sheets().hide(DashboardSheet::feedback);
        settle();

        QDialog* dialog = open(DashboardSheet::setup);
        ASSERT_NE(dialog, nullptr);
        auto* setup = dynamic_cast<SetupView*>(dialog->findChild<QWidget*>("setup"));
        ASSERT_NE(setup, nullptr);
        for (const char* step : {"setup-language", "setup-helper", "setup-features"}) {
            expectEveryStopMarked(*dialog, step, 2);
            QTest::mouseClick(&setup->sheet().primary(), Qt::LeftButton);
            settle();
        }
        EXPECT_FALSE(shown(DashboardSheet::setup));

        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        expectEveryStopMarked(*window, "dashboard", 7);
        if (chinese) QCoreApplication::removeTranslator(&table);
    }
}

} // namespace
} // namespace qvn
