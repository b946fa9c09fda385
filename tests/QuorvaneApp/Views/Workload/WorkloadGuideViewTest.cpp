// The Workload guide as the dashboard presents it, on Qt's offscreen
// platform over a real AppState: the style it opens on and keeps, the
// configuration left as it was, its keys, and texts that wrap, never cut.

#include "QuorvaneApp/Views/Workload/WorkloadGuideView.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"
#include "QuorvaneApp/Views/Kit/SegmentButton.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "Views/Dashboard/DashboardSheetsFixture.hpp"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QScrollArea>
#include <QTest>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

namespace qvn {
namespace {

// The tests reach the guide through the dashboard's sheets instead of building one themselves, so
// opening, closing and reopening go through the same code as in the application.
class WorkloadGuideViewTest : public testing::DashboardSheetsFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the dashboard below is shown.
        std::ofstream(configDir() / "config.json") << R"({"uiStyle": "technical"})";
        showDashboard({900, 700});
        settle();
    }
    const Published<bool>& guideShown() { return view->sheets().visible(DashboardSheet::workloadGuide); }
    // The reference is good only while the sheet is open: closing it takes the dialog away, and a
    // later open() must be asked for the guide anew.
    WorkloadGuideView& open() {
        view->sheets().show(DashboardSheet::workloadGuide);
        settle();
        QDialog* dialog = view->sheets().dialog(DashboardSheet::workloadGuide);
        EXPECT_NE(dialog, nullptr);
        for (QWidget* widget : dialog->findChildren<QWidget*>()) {
            if (auto* guide = dynamic_cast<WorkloadGuideView*>(widget)) return *guide;
        }
        throw std::runtime_error("no guide in the sheet");
    }
    // Compares whole label texts, and only those inside the scroll area, so a match on a button or
    // on part of a sentence doesn't count.
    static bool shows(const WorkloadGuideView& guide, const QString& text) {
        for (const QLabel* label : guide.scrollArea().widget()->findChildren<QLabel*>()) {
            if (label->text() == text) return true;
        }
        return false;
    }
    // Raw bytes rather than parsed JSON, so even a rewrite with the same settings in another
    // layout would show as a difference.
    std::string configBytes() const { return readWholeFile(configDir() / "config.json"); }

};

TEST_F(WorkloadGuideViewTest, OpensOnTheConfiguredStyleAndThePickerWritesNothing) {
    const std::string before = configBytes();
    WorkloadGuideView& guide = open();
    EXPECT_EQ(guide.mode(), UIWritingStyle::technical);
    EXPECT_EQ(guide.stylePicker().selectedIndex(), 1u);
    EXPECT_TRUE(shows(guide, "The Core column"));
    EXPECT_LE(guide.stylePicker().width(), 190);

    // Segment 0 is friendly and segment 1 technical, so this moves the guide away from the
    // configured style.
    guide.stylePicker().segment(0).click();
    settle();
    EXPECT_EQ(guide.mode(), UIWritingStyle::friendly);
    EXPECT_TRUE(shows(guide, "Agent rows"));
    // The old text has to go as well: the picker swaps the texts and doesn't add one below the
    // other.
    EXPECT_FALSE(shows(guide, "The Core column"));

    QTest::keyClick(&guide, Qt::Key_Return);
    settle();
    EXPECT_FALSE(guideShown().value());
    EXPECT_EQ(view->sheets().dialog(DashboardSheet::workloadGuide), nullptr);
    // Compared only after the sheet has closed, so a write made on closing would be caught too.
    EXPECT_EQ(configBytes(), before);
    EXPECT_EQ(open().mode(), UIWritingStyle::technical) << "the choice was for that showing only";
}

TEST_F(WorkloadGuideViewTest, AConfigurationChangeLeavesTheOpenGuideAlone) {
    WorkloadGuideView& guide = open();
    // This goes through the session, not the picker, so it is a change the guide could have
    // followed; it keeps the style it took on opening.
    state->session().setUIWritingStyle(UIWritingStyle::friendly);
    settle();
    EXPECT_EQ(guide.mode(), UIWritingStyle::technical);
    EXPECT_TRUE(shows(guide, "The Core column"));
}

// Every label of both texts fits the scroll area's width and is as tall as
// its wrapped text needs.
TEST_F(WorkloadGuideViewTest, TextsWrapAndAreNeverCut) {
    WorkloadGuideView& guide = open();
    for (const std::size_t style : {0u, 1u}) {
        // Clicking segment 0 first makes the second round a real switch back to the technical
        // text, so both are measured after a change.
        guide.stylePicker().segment(style).click();
        settle();
        const int width = guide.scrollArea().viewport()->width();
        for (const QLabel* label : guide.scrollArea().widget()->findChildren<QLabel*>()) {
            if (label->text().isEmpty()) continue;
            // Mapped into the scrolled content, because a label's own position is relative to its
            // direct parent, which may be nested and start further right.
            const QRect shown(label->mapTo(guide.scrollArea().widget(), QPoint()), label->size());
            EXPECT_LE(shown.right(), width) << label->text().toStdString();
            // The height needed is asked for the width the label really got: a narrower label
            // wraps into more lines and needs more height.
            if (label->wordWrap()) {
                EXPECT_GE(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
            }
        }
    }
    EXPECT_EQ(guide.size(), WorkloadGuideView::kSize);
}

} // namespace
} // namespace qvn
