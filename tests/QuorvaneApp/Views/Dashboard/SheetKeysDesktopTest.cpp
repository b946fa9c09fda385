// A user's keys in the sheets the app opens at launch and on request, on a
// real X server under the window managers users run: typed through XTEST
// the moment a sheet has the input focus, they reach the sheet as a
// keyboard's do. Space skips neither the first-run setup nor the tour, and
// a new feedback sheet takes typing into its message, from which Tab
// moves on to Send; Return and Escape still act.

#include "QuorvaneApp/Desktop/X11Desktop.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Feedback/FeedbackView.hpp"
#include "QuorvaneApp/Views/Settings/SetupView.hpp"
#include "QuorvaneApp/Views/Settings/WhatsNewView.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "Shell/AppOnX11Fixture.hpp"
#include "TestKeyboard.hpp"
#include "TestWindows.hpp"

#include <nlohmann/json.hpp>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace qvn {
namespace {

// Drives the app's sheets with keys sent over the X connection and reads the outcome from the view
// models, the visibility flags of the dashboard state and the saved config. The scenarios are
// member functions of one base class, and the classes at the end run them under different window
// managers. Each scenario launches the app, waits in focusedSheet until a sheet holds the
// keyboard, and only then sends keys. A key arrives as an event later on, so effects are awaited
// with turnUntil before they are checked.
class SheetKeysOnDesktop : public testing::AppOnX11Fixture {
protected:
    void launchWith(const nlohmann::json& config) {
        // The temporary stream closes at the end of this statement, so the whole config is on disk
        // before launch runs.
        std::ofstream(configDir() / "config.json") << config.dump();
        launch({});
    }
    // Parsed from disk at each call, so it shows what the app has written and not what it holds in
    // memory.
    nlohmann::json saved() const { return nlohmann::json::parse(readWholeFile(configDir() / "config.json")); }
    xcb_connection_t* connection() const { return desktop_->connection(); }

    // The shown sheet once the X server gives it the keyboard; null when it
    // never does.
    QDialog* focusedSheet() {
        const auto shown = []() -> QDialog* {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible()) return dialog;
            }
            return nullptr;
        };
        // The null check comes first because the next condition dereferences the dialog. The
        // server's focus alone is not enough: Qt must also have a focus widget, or a key would
        // have nowhere to go.
        const bool focused = turnUntil([&] {
            return shown() != nullptr && testing::inputFocus(connection()) == shown()->winId() &&
                   QApplication::focusWidget() != nullptr;
        });
        return focused ? shown() : nullptr;
    }
    template <class View>
    static View* content(QDialog& sheet, const char* name) {
        // Null when no child has the name and also when the child is of another type, so callers
        // assert on the result.
        return dynamic_cast<View*>(sheet.findChild<QWidget*>(name));
    }
    // Presses the key and waits until the focus has left `from`.
    bool tabFrom(const QWidget* from) {
        testing::pressKey(connection(), testing::kKeyTab);
        // The pointer is only compared, never dereferenced. False means the focus was still on it
        // when the wait gave up.
        return turnUntil([&] { return QApplication::focusWidget() != from; });
    }

    void expectSpaceLeavesTheSetupAndReturnTurnsItsStep() {
        launchWith({{"setupCompleted", false}});
        QPointer<QDialog> sheet = focusedSheet();
        ASSERT_NE(sheet, nullptr) << "the setup never took the keyboard";
        // A QPointer turns null when the view is destroyed, which lets the checks below tell a
        // closed setup from one still open.
        const QPointer<SetupView> setup = content<SetupView>(*sheet, "setup");
        ASSERT_NE(setup, nullptr);
        // Space should change nothing, so there is no effect to wait for. Return follows it as a
        // marker: keys arrive in order, so once Return has turned the step, Space has been handled
        // too.
        testing::pressKey(connection(), ' ');
        testing::pressKey(connection(), testing::kKeyReturn);
        // A destroyed setup also ends the wait, so the next assertion can report it.
        ASSERT_TRUE(turnUntil([&] { return !setup || setup->model().step() != SetupStep::welcome; }));
        ASSERT_NE(setup, nullptr) << "Space closed the setup";
        EXPECT_EQ(setup->model().step(), SetupStep::dependencies) << "Space turned the step too";
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_TRUE(delegate->state().dashboard().setupVisible().value());
        // The default is true, so a missing key fails here just as a completed setup does.
        EXPECT_EQ(saved().value("setupCompleted", true), false);
    }

    void expectSpaceLeavesTheTourAndEscapeClosesIt() {
        launchWith({{"setupCompleted", true}, {"tourSeenVersion", "2.1"}});
        QPointer<QDialog> sheet = focusedSheet();
        ASSERT_NE(sheet, nullptr) << "the tour never took the keyboard";
        const QPointer<WhatsNewView> tour = content<WhatsNewView>(*sheet, "tour");
        ASSERT_NE(tour, nullptr);
        testing::pressKey(connection(), ' ');
        testing::pressKey(connection(), testing::kKeyReturn);
        // The tour starts on the Status page, so any other title means that a key has turned it.
        ASSERT_TRUE(turnUntil([&] { return !tour || tour->model().page().title != uiKey("Status"); }));
        ASSERT_NE(tour, nullptr) << "Space skipped the tour";
        EXPECT_EQ(tour->model().page().title, uiKey("Workload"));
        // Turning pages must not record the tour as seen; the saved version moves to 3.0 only once
        // Escape has closed it.
        EXPECT_EQ(saved().value("tourSeenVersion", ""), "2.1");

        testing::pressKey(connection(), testing::kKeyEscape);
        EXPECT_TRUE(turnUntil([&] { return !delegate->state().dashboard().tourVisible().value(); }));
        EXPECT_EQ(saved().value("tourSeenVersion", ""), "3.0");
    }

    void expectTypingFillsANewFeedbackMessageAndTabReachesSend() {
        launch();
        delegate->state().dashboard().showFeedback();
        QPointer<QDialog> sheet = focusedSheet();
        ASSERT_NE(sheet, nullptr) << "the feedback sheet never took the keyboard";
        const QPointer<FeedbackView> feedback = content<FeedbackView>(*sheet, "feedback");
        ASSERT_NE(feedback, nullptr);
        // The two spaces matter: with a button in the focus, the one after "The" would press it.
        const std::string typed = "The timer stopped";
        testing::typeText(connection(), typed);
        ASSERT_TRUE(turnUntil([&] { return !feedback || feedback->form().message() == typed; }))
            << (feedback ? feedback->form().message() : "(closed)");
        ASSERT_NE(feedback, nullptr) << "a Space closed the sheet";
        EXPECT_TRUE(delegate->state().dashboard().feedbackVisible().value());

        const QWidget* send = sheet->findChild<QAbstractButton*>("send");
        ASSERT_NE(send, nullptr);
        ASSERT_TRUE(tabFrom(&feedback->caret()));
        // Counting starts at 1 because the Tab out of the message was the first, so Send must be
        // reached within ten Tabs in all.
        for (int tabs = 1; tabs < 10 && QApplication::focusWidget() != send; ++tabs) {
            ASSERT_TRUE(tabFrom(QApplication::focusWidget()));
        }
        EXPECT_EQ(QApplication::focusWidget(), send);
        EXPECT_EQ(feedback->form().message(), typed) << "Tab went into the message";

        testing::pressKey(connection(), testing::kKeyEscape);
        EXPECT_TRUE(turnUntil([&] { return !delegate->state().dashboard().feedbackVisible().value(); }));
        // Checked after the sheet has closed, so it covers the typing, the Tabs and Escape
        // together.
        EXPECT_FALSE(std::filesystem::exists(configDir() / "feedback-outbox.json"));
    }

};

// A class of its own for each window manager gives GoogleTest a separate suite, so a failure names
// the one it ran under.
class SheetKeysOpenboxX11 : public testing::WithOpenbox<SheetKeysOnDesktop> {};

TEST_F(SheetKeysOpenboxX11, SpaceLeavesTheFirstRunSetupAndReturnTurnsItsStep) {
    expectSpaceLeavesTheSetupAndReturnTurnsItsStep();
}

TEST_F(SheetKeysOpenboxX11, SpaceLeavesTheTourAndEscapeClosesIt) { expectSpaceLeavesTheTourAndEscapeClosesIt(); }

TEST_F(SheetKeysOpenboxX11, TypingFillsANewFeedbackMessageAndTabReachesSend) {
    expectTypingFillsANewFeedbackMessageAndTabReachesSend();
}

class SheetKeysXfwm4X11 : public testing::WithWindowManager<SheetKeysOnDesktop, testing::WindowManagerKind::Xfwm4> {};

TEST_F(SheetKeysXfwm4X11, SpaceLeavesTheFirstRunSetupAndReturnTurnsItsStep) {
    expectSpaceLeavesTheSetupAndReturnTurnsItsStep();
}

TEST_F(SheetKeysXfwm4X11, SpaceLeavesTheTourAndEscapeClosesIt) { expectSpaceLeavesTheTourAndEscapeClosesIt(); }

TEST_F(SheetKeysXfwm4X11, TypingFillsANewFeedbackMessageAndTabReachesSend) {
    expectTypingFillsANewFeedbackMessageAndTabReachesSend();
}

class SheetKeysIcewmX11 : public testing::WithWindowManager<SheetKeysOnDesktop, testing::WindowManagerKind::Icewm> {};

TEST_F(SheetKeysIcewmX11, SpaceLeavesTheFirstRunSetupAndReturnTurnsItsStep) {
    expectSpaceLeavesTheSetupAndReturnTurnsItsStep();
}

TEST_F(SheetKeysIcewmX11, TypingFillsANewFeedbackMessageAndTabReachesSend) {
    expectTypingFillsANewFeedbackMessageAndTabReachesSend();
}

} // namespace
} // namespace qvn
