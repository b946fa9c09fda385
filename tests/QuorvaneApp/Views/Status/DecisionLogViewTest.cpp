// The decision-log sheet on Qt's offscreen platform: alone over the entries
// it is given, and as the dashboard presents it over the real log of an
// AppState in a temporary configuration folder.

#include "QuorvaneApp/Views/Status/DecisionLogView.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"
#include "Views/Dashboard/DashboardSheetsFixture.hpp"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

namespace qvn {
namespace {

// With no entries the sheet keeps its title bar and divider, and the empty state takes all the
// space where the rows would be.
TEST(DecisionLogView, AnEmptyLogShowsTheTitleBarADividerAndTheCentredEmptyState) {
    // The second argument is the callback that closes the sheet. It can stay empty here because
    // nothing in the test closes the view.
    DecisionLogView view({}, {});
    view.show();
    EXPECT_EQ(view.sizeHint(), QSize(560, 480));
    EXPECT_EQ(view.minimumSize(), QSize(520, 420));
    EXPECT_EQ(view.layout()->count(), 3) << "title bar, divider, body";
    const QWidget* empty = view.findChild<QWidget*>("emptyState");
    ASSERT_NE(empty, nullptr);
    // Layout items count from zero, so item 2 is the body, after the title bar and the divider.
    const QRect bodyArea = view.layout()->itemAt(2)->geometry();
    EXPECT_EQ(empty->geometry(), bodyArea) << "it fills the rest";
    const auto labels = empty->findChildren<QLabel*>();
    const auto text = std::ranges::find_if(labels, [](QLabel* label) { return label->text() == "No decisions recorded yet."; });
    ASSERT_NE(text, labels.end());
    // One pixel of slack allows for the rounding of a centre in whole pixels.
    EXPECT_NEAR((*text)->geometry().center().x(), empty->width() / 2, 1);
    EXPECT_EQ(view.findChild<QScrollArea*>(), nullptr);
    EXPECT_TRUE(view.findChildren<QWidget*>("decisionRow").empty());
}

// The entries differ in how they lack a detail: the first has one filled text, the second has
// empty strings instead of missing values. Empty strings must count as nothing, so the second row
// gets no detail label.
TEST(DecisionLogView, RowsFollowTheGivenOrderAndOnlyADetailMakesASecondLine) {
    const std::vector<DecisionEntry> newestFirst{
        {1700000600, "user", "sleep.now", std::nullopt, std::nullopt, "manual", std::nullopt},
        {1700000500, "agent", "lease.acquire", "", "", "", std::nullopt},
    };
    DecisionLogView view(newestFirst, {});
    view.show();
    const auto rows = view.findChildren<QWidget*>("decisionRow");
    ASSERT_EQ(rows.size(), 2);
    // The entry given first must stand higher; the view is handed its entries newest first.
    EXPECT_LT(rows[0]->y(), rows[1]->y());
    const auto detail = [](QWidget* row) { return row->findChild<QLabel*>("decisionDetail"); };
    ASSERT_NE(detail(rows[0]), nullptr);
    EXPECT_EQ(detail(rows[0])->text(), "manual");
    EXPECT_EQ(detail(rows[1]), nullptr);
}

// Opens the log through the dashboard's sheets, so that the visibility flag and the dialog can be
// checked together.
class DecisionLogSheetTest : public testing::DashboardSheetsFixture {
protected:
    const Published<bool>& flag() { return view->sheets().visible(DashboardSheet::decisionLog); }
    // Answers null both when there is no dialog and when there is one that is not visible, so a
    // single check covers both cases.
    QDialog* open() {
        view->sheets().show(DashboardSheet::decisionLog);
        settle();
        QDialog* dialog = view->sheets().dialog(DashboardSheet::decisionLog);
        return dialog && dialog->isVisible() ? dialog : nullptr;
    }

};

TEST_F(DecisionLogSheetTest, ReturnClosesTheSheetAndClearsItsFlag) {
    showDashboard();
    QDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->sizeHint(), QSize(560, 480));
    dialog->activateWindow();
    // The key is sent only once the window is active, so that the dialog is in the state in which
    // a user could press Return.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTest::keyClick(dialog, Qt::Key_Return);
    settle();
    EXPECT_FALSE(flag().value());
    // Closing must do both: clear the flag and let the dialog go. A flag left set would claim that
    // the sheet is still open.
    EXPECT_EQ(view->sheets().dialog(DashboardSheet::decisionLog), nullptr);
}

TEST_F(DecisionLogSheetTest, EachOpeningReadsTheLogAgain) {
    showDashboard();
    QDialog* dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->findChild<QWidget*>("emptyState"), nullptr);
    QTest::keyClick(dialog, Qt::Key_Escape);
    settle();
    EXPECT_FALSE(flag().value());

    // The entry is added while the sheet is closed. The second opening can show it only if the log
    // is read again, since the first one showed the empty state.
    state->leases().decisionLog().append({1700000600, "user", "sleep.now", std::nullopt, std::nullopt, "manual", std::nullopt});
    dialog = open();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->findChildren<QWidget*>("decisionRow").size(), 1);
}

} // namespace
} // namespace qvn
