// The challenge panel and its card on Qt's offscreen platform, with the
// presenter machine over Qt panels and virtual time.

#include "QuorvaneApp/Views/Challenge/ChallengePanel.hpp"
#include "QuorvaneApp/Views/Challenge/ChallengeView.hpp"
#include "QuorvaneApp/Views/Challenge/QtChallengePresenter.hpp"
#include "QuorvaneApp/Views/Kit/Symbols.hpp"
#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "TabStops.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTranslator>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

// The panel's clock reads this value plus the virtual time elapsed, so countdowns move only when a
// test advances the executor.
constexpr double kPanelClockStart = 1'800'000'000;

class ChallengePanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The factory returns a maker, which is called at once. The two hooks store whether the
        // panel was visible at the moment of the call, so a test can check their order around
        // showing as well as their number.
        presenter = QtChallengePresenter::factory(
            executor, [this] { return now(); },
            {[this](QWidget& panel) { marks.push_back(panel.isVisible()); },
             [this](QWidget& panel) { activations.push_back(panel.isVisible()); }})();
    }
    void TearDown() override {
        // Released before the pending deletions are delivered, so that panels it queues for
        // deletion on its way out are destroyed within this test and not during a later one.
        presenter.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    double now() const { return kPanelClockStart + std::chrono::duration<double>(executor.now() - TimePoint{}).count(); }
    // Builds a request that can serve any of the challenge kinds, since the problems and the wait
    // are both filled in whatever is asked for. The callbacks only count, so a test can tell a
    // pass from giving up.
    ChallengePresenting::Request request(FocusChallenge challenge, std::size_t problems = 3) {
        ChallengePresenting::Request request;
        request.key = "grant:com.example.chat";
        request.appName = "Chat";
        request.submitLabel = "Open";
        request.challenge = challenge;
        for (std::size_t i = 0; i < problems; ++i) {
            // Problem i asks for (10 + i) + 5, so the expected answers are 15, 16, 17 and so on.
            request.math.problems.emplace_back(10 + static_cast<std::int64_t>(i), 5, MathOperation::add);
        }
        // The wait starts at the virtual time of this call, so a request has to be built before
        // the clock is advanced for the countdown to begin at 60.
        request.wait = WaitChallenge(now(), 60);
        request.onPass = [this] { ++passed; };
        request.onGiveUp = [this] { ++gaveUp; };
        return request;
    }
    // Null when no panel is open. The presenter has to be the Qt one, or the cast throws.
    ChallengePanel* panel() const { return dynamic_cast<QtChallengePresenter&>(presenter->panel()).panel(); }
    // Looks in the panel open at the time of the call, so there must be one. Calling it again
    // after each present avoids holding a label from an earlier panel.
    QLabel* label(const char* name) const { return panel()->findChild<QLabel*>(name); }

    // Declared before the presenter that was made over it, so it is destroyed after it.
    ManualExecutor executor;
    std::unique_ptr<ChallengePresenting> presenter;
    // Whether the panel was visible each time it was marked for every desktop.
    std::vector<bool> marks;
    // The same each time it was activated for the user.
    std::vector<bool> activations;
    int passed = 0;
    int gaveUp = 0;
};

TEST_F(ChallengePanelTest, OpensMarkedOnTopAndCentredAndClosesOnlyByItsOwner) {
    presenter->present(request(FocusChallenge::math));
    ChallengePanel* shown = panel();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(marks, std::vector<bool>{false}) << "marked once, before it was mapped";
    EXPECT_EQ(activations, std::vector<bool>{true}) << "activated once shown";
    EXPECT_TRUE(shown->isVisible());
    EXPECT_TRUE(shown->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(shown->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(shown->size(), ChallengePanel::kMinimumSize);
    EXPECT_EQ(shown->geometry().center(), QGuiApplication::primaryScreen()->availableGeometry().center());
    EXPECT_EQ(shown->focusWidget(), &shown->view()) << "no field takes the focus by itself";

    QTest::keyClick(shown, Qt::Key_Escape);
    // Escape is sent to the panel and also to an answer field, since a key press goes to the
    // focused widget first and could be handled there.
    QTest::keyClick(shown->view().answerFields().front(), Qt::Key_Escape);
    // A Qt event starts out accepted, so finding it not accepted afterwards shows that the panel
    // turned the close down.
    QCloseEvent close;
    QApplication::sendEvent(shown, &close);
    EXPECT_FALSE(close.isAccepted());
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(presenter->openKey(), "grant:com.example.chat");

    // Giving up is a way out that the owner is told about: the callback runs once, and both the
    // panel and the open key are gone.
    QTest::mouseClick(&shown->view().giveUpButton(), Qt::LeftButton);
    EXPECT_EQ(gaveUp, 1);
    EXPECT_EQ(panel(), nullptr);
    EXPECT_FALSE(presenter->openKey());
}

TEST_F(ChallengePanelTest, TypedAnswersPassAndAWrongSetShowsTheErrorInPlace) {
    presenter->present(request(FocusChallenge::math, 2));
    ChallengeView& view = panel()->view();
    // The two answers are 15 and 16. With the second field still blank the submit button stays
    // disabled, however right the first answer is.
    QTest::keyClicks(view.answerFields()[0], "15");
    EXPECT_FALSE(view.submitButton().isEnabled());
    // Wrong, but it fills the last blank, so the button can be clicked and the error below comes
    // from checking the answers.
    QTest::keyClicks(view.answerFields()[1], "99");
    QTest::keyClick(view.answerFields()[1], Qt::Key_Return);
    EXPECT_TRUE(label("error")->isHidden()) << "Return does nothing";
    QTest::mouseClick(&view.submitButton(), Qt::LeftButton);
    EXPECT_EQ(label("error")->text(), "Not quite. Try again.");
    EXPECT_EQ(passed, 0);

    // Only the second field is rewritten, so the pass also shows that the failed attempt left the
    // 15 in place. The spaces around 16 check that padding is ignored.
    view.answerFields()[1]->setText(" 16 ");
    QTest::mouseClick(&view.submitButton(), Qt::LeftButton);
    EXPECT_EQ(passed, 1);
    EXPECT_EQ(panel(), nullptr);
}

TEST_F(ChallengePanelTest, ManyProblemsGrowThePanelAndLongNamesStayOnOneLine) {
    ChallengePresenting::Request many = request(FocusChallenge::math, 12);
    many.appName = std::string(200, 'W');
    presenter->present(many);
    // Three problems fit the minimum size, as the opening test checks; twelve must add height
    // while the width stays fixed.
    EXPECT_GT(panel()->height(), ChallengePanel::kMinimumSize.height());
    EXPECT_EQ(panel()->width(), ChallengeView::kWidth);
    QLabel* name = label("appName");
    // One line of text plus the margin and the frame above and below it; a name wrapped onto a
    // second line would make the hint taller.
    EXPECT_EQ(name->sizeHint().height(), name->fontMetrics().height() + 2 * name->margin() + 2 * name->frameWidth())
        << "one line";
    EXPECT_LE(name->geometry().right(), ChallengeView::kWidth - ChallengeView::kPadding);
}

TEST_F(ChallengePanelTest, WithoutAReadableIconTheBoxShowsThePlaceholder) {
    // Drawn here with the same symbol, size and colour that the box should use, so the two
    // pictures can be compared pixel by pixel.
    const QImage placeholder =
        symbolPixmap(ChallengeViewModel::placeholderSymbol(), 28, toQColor(palette::slate)).toImage();
    // The two cases take different routes to the same picture: no path was given at all, or a path
    // was given but nothing can be loaded from it.
    for (const std::optional<std::filesystem::path>& icon :
         {std::optional<std::filesystem::path>{}, std::optional<std::filesystem::path>{"/nonexistent/AppIcon.icns"}}) {
        ChallengePresenting::Request noIcon = request(FocusChallenge::math);
        noIcon.icon = icon;
        presenter->present(noIcon);
        EXPECT_EQ(label("appIcon")->pixmap().toImage(), placeholder);
    }
}

TEST_F(ChallengePanelTest, BringingToFrontKeepsAnswersAndTheCountdown) {
    presenter->present(request(FocusChallenge::wait));
    ChallengePanel* shown = panel();
    EXPECT_EQ(label("waitText")->text(), "Available in 60s");
    EXPECT_FALSE(shown->view().submitButton().isEnabled());
    // 60 less 10.25 leaves 49.75 seconds, which is shown as 50: the countdown rounds up, so it
    // does not promise the button too early.
    executor.advance(std::chrono::milliseconds(10'250));
    EXPECT_EQ(label("waitText")->text(), "Available in 50s");
    EXPECT_EQ(shown->view().submitButton().text(), "Wait 50s");

    // Hidden behind the presenter's back, so bringToFront has to show the existing panel again; a
    // new one would lose typed answers.
    shown->hide();
    presenter->bringToFront();
    EXPECT_EQ(panel(), shown) << "the same panel";
    EXPECT_TRUE(shown->isVisible());
    // 10.25 and 50 make 60.25 seconds, past the end of the wait, which shows that hiding the panel
    // and bringing it back did not restart the countdown.
    executor.advance(std::chrono::seconds(50));
    EXPECT_EQ(label("waitText")->text(), "Ready.");
    EXPECT_EQ(shown->view().submitButton().text(), "Open");
    QTest::mouseClick(&shown->view().submitButton(), Qt::LeftButton);
    EXPECT_EQ(passed, 1);
}

TEST_F(ChallengePanelTest, TheTypingFieldGrowsFromTwoToFourLinesAndIgnoresReturn) {
    presenter->present(request(FocusChallenge::type));
    QPlainTextEdit* field = panel()->view().typingField();
    const int twoLines = field->height();
    // The field must swallow Return: a line break would end up in the text and could count as a
    // difference from the passage.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->toPlainText(), "");
    field->setPlainText(QString(4000, 'z'));
    const int fourLines = field->height();
    // Growing from two lines to four adds two line spacings; one pixel is allowed for rounding.
    EXPECT_NEAR(fourLines - twoLines, 2 * field->fontMetrics().lineSpacing(), 1);
    field->setPlainText(QString(8000, 'z'));
    EXPECT_EQ(field->height(), fourLines) << "four lines at most";
}

// The instruction is one of three fixed lines, translated as the
// footnote under it is; the passage to type stays as it is.
TEST_F(ChallengePanelTest, InChineseEveryInstructionLineIsTranslatedLikeTheFootnote) {
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    // Installed for the whole application, so it is removed again at the end of the test; tests
    // that run later expect the English texts.
    QCoreApplication::installTranslator(&chinese);
    for (const FocusChallenge challenge : {FocusChallenge::math, FocusChallenge::wait, FocusChallenge::type}) {
        SCOPED_TRACE(toString(challenge));
        presenter->present(request(challenge));
        // A model made apart from the panel gives the untranslated key. The label must equal that
        // key's translation and differ from the key itself, so a missing entry that falls back to
        // English fails too.
        const UIText instruction = ChallengeViewModel(request(challenge), {}, {}).instruction();
        EXPECT_EQ(instruction.kind, UIText::Kind::key);
        EXPECT_EQ(label("instruction")->text(), uiString(instruction));
        EXPECT_NE(label("instruction")->text().toStdString(), instruction.text);
        EXPECT_NE(label("footnote")->text().toStdString(), ChallengeViewModel::footnote().text);
    }
    // The last request of the loop was the typing challenge, so its panel is still open and has a
    // passage to read.
    EXPECT_EQ(label("passage")->text().toStdString(), TypeChallenge::passage);
    QCoreApplication::removeTranslator(&chinese);
}

// The countdown and the button under it speak the same language on every
// beat of the wait, and the button ends on the translated label.
TEST_F(ChallengePanelTest, InChineseTheWaitButtonCountsDownInChineseThroughoutTheWait) {
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    QCoreApplication::installTranslator(&chinese);
    presenter->present(request(FocusChallenge::wait));
    // One button is watched for the whole wait, so the panel must stay open while the reference is
    // in use.
    const KitButton& submit = panel()->view().submitButton();
    EXPECT_EQ(submit.text().toStdString(), "等待 60 秒");
    EXPECT_EQ(label("waitText")->text().toStdString(), "60 秒后可用");
    // After n seconds the texts must show 60 - n, so the loop covers 59 down to 1 with the button
    // still disabled. The sixtieth second, below, enables it.
    for (int seconds = 59; seconds >= 1; --seconds) {
        executor.advance(std::chrono::seconds(1));
        EXPECT_EQ(submit.text().toStdString(), "等待 " + std::to_string(seconds) + " 秒");
        EXPECT_FALSE(submit.isEnabled()) << seconds;
    }
    executor.advance(std::chrono::seconds(1));
    EXPECT_EQ(submit.text().toStdString(), "打开");
    EXPECT_TRUE(submit.isEnabled());
    QCoreApplication::removeTranslator(&chinese);
}

// Every stop of Tab in the card shows the focus: the fields and "Give up"
// (the submit button waits for answers, and Tab passes it while disabled).
TEST_F(ChallengePanelTest, EveryStopOfTabShowsTheFocus) {
    for (const FocusChallenge challenge : {FocusChallenge::math, FocusChallenge::type}) {
        SCOPED_TRACE(toString(challenge));
        presenter->present(request(challenge));
        // Keyboard focus moves within an active window only, so the round of Tab presses has to
        // wait for activation.
        ASSERT_TRUE(QTest::qWaitForWindowActive(panel()));
        const testing::TabStops stops = testing::tabRound(
            *panel(), [] { QCoreApplication::processEvents(); }, "tab-challenge-" + std::string(toString(challenge)));
        // The arithmetic card has three answer fields and "Give up", which makes four stops; the
        // typing card has its one field and "Give up", which makes two.
        EXPECT_GE(stops.names.size(), challenge == FocusChallenge::math ? 4U : 2U);
        EXPECT_TRUE(stops.unmarked.empty()) << ::testing::PrintToString(stops.unmarked);
    }
}

// The subtitle names the button by the label it shows and the challenge in
// the interface language: no English word among the Chinese.
TEST_F(ChallengePanelTest, InChineseTheSubtitleNamesTheButtonAsItIsShown) {
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    QCoreApplication::installTranslator(&chinese);
    struct Case {
        FocusChallenge challenge;
        const char* label;
        const char* subtitle;
    };
    const std::vector<Case> cases{
        {FocusChallenge::math, "Open", "通过算术挑战即可打开。"},
        {FocusChallenge::wait, "Restore", "通过等待挑战即可恢复。"},
        {FocusChallenge::type, "Open", "通过输入挑战即可打开。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subtitle);
        ChallengePresenting::Request asked = request(c.challenge);
        asked.submitLabel = c.label;
        // Started 120 seconds ago and 60 long, this wait is already over, so the button shows its
        // label and not a countdown that the subtitle could not contain.
        asked.wait = WaitChallenge(now() - 120, 60);
        presenter->present(asked);
        const QString subtitle = label("subtitle")->text();
        EXPECT_EQ(subtitle.toStdString(), c.subtitle);
        // Compared with the text really on the button, so the two cannot drift apart: with "Open"
        // the button reads "打开", and the subtitle has to contain those characters.
        EXPECT_TRUE(subtitle.contains(panel()->findChild<KitButton*>("submit")->text()));
    }
    QCoreApplication::removeTranslator(&chinese);
}

} // namespace
} // namespace qvn
