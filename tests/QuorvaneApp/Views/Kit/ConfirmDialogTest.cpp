/*
 * Opens a confirmation dialog over a visible window and dismisses it by key, by closing and by
 * click, counting how often its action runs. The fixture opens a fresh dialog before each test and
 * lets pending events run, so a test starts with it on screen. The count may rise only through the
 * destructive button.
 */
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"

#include <QApplication>
#include <QFontInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace qvn {
namespace {

class ConfirmDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->show();
        dialog = ConfirmDialog::open(*window, "Kill <b>x</b>?", "It loses unsaved work.", "Kill", [this] { ++calls; });
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> window;
    // Becomes null by itself if the dialog is deleted, so a test can still ask about it after
    // dismissal.
    QPointer<ConfirmDialog> dialog;
    int calls = 0;
};

TEST_F(ConfirmDialogTest, EscapeAndClosingCallNothing) {
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(calls, 0);
    auto* second = ConfirmDialog::open(*window, "Quit?", "", "Quit", [this] { ++calls; });
    second->close();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(calls, 0);
}

// Keys go to the dialog's window as the platform delivers them, to the
// widget with the focus: no button has it until the user tabs to one.
TEST_F(ConfirmDialogTest, SpacePressesNothingUntilTabAndReturnCancels) {
    // A widget gets the keyboard focus only in an active window, so the focus checks have to wait
    // for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    EXPECT_EQ(QApplication::focusWidget(), dialog.data());
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Space);
    ASSERT_TRUE(dialog->isVisible());
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), dialog->destructiveButton());
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    // A dismissed dialog may be hidden or already deleted, and either will do; the null check
    // comes first to guard the call.
    EXPECT_TRUE(dialog.isNull() || !dialog->isVisible());
    EXPECT_EQ(calls, 0) << "Return is Cancel's, wherever the focus is";
}

TEST_F(ConfirmDialogTest, TheDestructiveButtonCallsOnceAndCloses) {
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->destructiveButton()->text(), "Kill");
    EXPECT_EQ(dialog->cancelButton()->text(), "Cancel");
    QTest::mouseClick(dialog->destructiveButton(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(calls, 1);
}

TEST_F(ConfirmDialogTest, TheTitleIsABoldPlainFirstLineInTheAppsFont) {
    const QList<QLabel*> labels = dialog->findChildren<QLabel*>();
    ASSERT_GE(labels.size(), 2);
    // The title from SetUp contains tags, which must stay literal characters. A QLabel left to
    // detect the format could read them as rich text.
    EXPECT_EQ(labels[0]->text(), "Kill <b>x</b>?");
    EXPECT_TRUE(labels[0]->font().bold());
    for (const QLabel* label : labels) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // QFontInfo names the font Qt really matched, while label->font() tells only what was
        // asked for.
        EXPECT_TRUE(QFontInfo(label->font()).family().startsWith("Quicksand")) << label->text().toStdString();
    }
}

} // namespace
} // namespace qvn
