// The Sleep blockers tab on Qt's offscreen platform over the
// blockers-and-disk part (and those under it) in a temporary platform root: a caffeinate started by the test, stopped or
// spared through the tab's question, and lists set as a fixture sets them.

#include "QuorvaneApp/Views/Blockers/SleepBlockersTab.hpp"

#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitText.hpp"
#include "QVNCore/Workload/SleepAssertionReader.hpp"
#include "ShownText.hpp"
#include "support/ChildGroup.hpp"
#include "Views/ViewFixture.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// Shows the tab over the blockers part and follows its work through `readCount`, which goes up
// with each published list of assertions. Tests that stop a process use a real caffeinate, while
// the part's waits run on the fixture's executor, so both the process and the executor's time have
// to be brought forward.
class SleepBlockersTabTest : public testing::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        // Subscribed before a tab exists, so the first refresh already counts as read 1.
        reads = parts().blockers().assertionsUpdated().subscribe([this](const auto&) { ++readCount; });
    }
    void TearDown() override {
        // The order matters: the tab and the subscription both hang on the blockers part, so they
        // go before the parts are dropped. The caffeinate is ended after that.
        window.reset();
        reads = {};
        dropParts();
        holder.reset();
        ViewFixture::TearDown();
    }
    // A test passes its own `actionFor` to choose a row's action without needing a process that
    // would earn it. The tab is a child of the window, so replacing or resetting the window
    // deletes it and leaves earlier `tab` pointers dangling.
    SleepBlockersTab& show(BlockerActionFor actionFor = blockerAction) {
        window = std::make_unique<QWidget>();
        tab = new SleepBlockersTab(parts().blockers(), std::move(actionFor), window.get());
        tab->resize(640, 700);
        window->resize(640, 700);
        window->show();
        settle();
        return *tab;
    }
    template <class Condition>
    bool waitFor(Condition condition) {
        // Settles after the condition holds, since the part may have published a list that the
        // widgets have yet to show.
        const bool held = executor.runUntil(condition, 20s);
        settle();
        return held;
    }
    QLabel* label(const QString& text) const {
        const auto labels = tab->findChildren<QLabel*>();
        const auto found = std::ranges::find_if(labels, [&](QLabel* each) { return each->text() == text; });
        return found == labels.end() ? nullptr : *found;
    }
    QLabel* named(const char* name) const { return tab->findChild<QLabel*>(name); }
    // The row that shows `pid`, and a button of it by title.
    QWidget* row(pid_t pid) const {
        // Finds the row from the inside out: the label with the exact text "pid 501", then its
        // ancestors up to the one named blockerRow. A pid that is not shown gives null.
        QLabel* pidLabel = label("pid " + QString::number(pid));
        QWidget* widget = pidLabel;
        while (widget && widget->objectName() != "blockerRow") widget = widget->parentWidget();
        return widget;
    }
    QAbstractButton* rowButton(pid_t pid, const QString& title) const {
        QWidget* widget = row(pid);
        if (!widget) return nullptr;
        for (QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
            // Counts only KitButtons, so another kind of button with the same text is passed over.
            if (dynamic_cast<KitButton*>(button) && button->text() == title) return button;
        }
        return nullptr;
    }
    void clickRefresh() {
        for (QAbstractButton* button : tab->findChildren<QAbstractButton*>()) {
            if (dynamic_cast<KitButton*>(button) && button->text() == "Refresh") button->click();
        }
    }
    // The test's own caffeinate, once the registry lists it.
    pid_t startCaffeinate() {
        holder = std::make_unique<testing::ChildGroup>(std::vector<std::string>{(root() / "usr/bin/caffeinate").string(), "-i"});
        // Waits until the process is listed, because a refresh made earlier could read a list
        // without it and the test would then look for a row that never comes.
        EXPECT_TRUE(testing::waitUntil([&] {
            const auto listed = IOKitSleepAssertionReader().assertions();
            return std::ranges::any_of(listed, [&](const SleepAssertion& each) { return each.pid == holder->pid(); });
        }));
        return holder->pid();
    }
    // With WNOHANG, waitpid gives 0 while a child is still running. It works only for the test's
    // own children, and it reaps one that has ended, so a later wait for that child would find
    // nothing.
    bool running(pid_t pid) const { return ::waitpid(pid, nullptr, WNOHANG) == 0; }
    // Stop on the row, then the question's cancel or destructive button.
    ConfirmDialog* ask(pid_t pid) {
        // Goes through the row's button, so null means either that the row has no Stop or that no
        // question came up.
        QAbstractButton* stop = rowButton(pid, "Stop");
        if (!stop) return nullptr;
        stop->click();
        settle();
        return tab->question();
    }

    std::unique_ptr<QWidget> window;
    SleepBlockersTab* tab = nullptr;
    std::unique_ptr<testing::ChildGroup> holder;
    Subscription reads;
    int readCount = 0;
};

TEST_F(SleepBlockersTabTest, RefreshListsTheTestsCaffeinateWithStopAndATimeWithSeconds) {
    show();
    EXPECT_EQ(named("count")->text(), "0 active assertions");
    EXPECT_NE(label("No process is blocking sleep."), nullptr);
    EXPECT_EQ(named("updated"), nullptr) << "before the first read";
    EXPECT_EQ(tab->findChildren<QWidget*>("blockerRow").size(), 0);

    const pid_t pid = startCaffeinate();
    clickRefresh();
    ASSERT_TRUE(waitFor([&] { return readCount == 1; }));
    ASSERT_NE(rowButton(pid, "Stop"), nullptr);
    EXPECT_EQ(label("No process is blocking sleep."), nullptr);
    ASSERT_NE(named("updated"), nullptr);
    // The pattern is anchored at the start only: "Updated 9:05:07" matches, and so does a time
    // with text after it, such as AM or PM.
    EXPECT_TRUE(QRegularExpression(R"(^Updated \d{1,2}:\d\d:\d\d)").match(named("updated")->text()).hasMatch())
        << named("updated")->text().toStdString();
}

// Follows one process through both answers. Read 1 lists it, Cancel adds no read, and confirming
// leads to read 2 before the stop and read 3 after it, which must no longer show the row.
TEST_F(SleepBlockersTabTest, CancelSparesTheProcessAndConfirmingStopsItAndDropsItsRow) {
    show();
    const pid_t pid = startCaffeinate();
    clickRefresh();
    ASSERT_TRUE(waitFor([&] { return readCount == 1; }));

    ConfirmDialog* question = ask(pid);
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), "Stop caffeinate?");
    EXPECT_EQ(tab->pending().pending()->pid, pid);
    question->cancelButton()->click();
    settle();
    EXPECT_EQ(tab->question(), nullptr);
    EXPECT_FALSE(tab->pending().pending());
    EXPECT_EQ(readCount, 1) << "Cancel calls nothing";
    EXPECT_TRUE(running(pid));

    question = ask(pid);
    ASSERT_NE(question, nullptr);
    question->destructiveButton()->click();
    // The row is forgotten at the click itself, before the executor has run any of the work.
    EXPECT_FALSE(tab->pending().pending());
    // Read before acting, then a wait of 300 ms before reading again.
    ASSERT_TRUE(executor.runUntil([&] { return readCount == 2 && executor.pendingCount() > 0; }, 20s));
    // The process has to be gone before the executor's time moves on, or read 3 could still list
    // it and keep the row.
    holder->waitForExit();
    executor.advance(BlockersAndDisk::kEndSettle);
    ASSERT_TRUE(waitFor([&] { return readCount == 3; }));
    EXPECT_EQ(row(pid), nullptr);
}

// Pid 501 has a name of 300 wide letters to test the cut, and 502 a name that looks like markup to
// test that it is shown literally.
TEST_F(SleepBlockersTabTest, NamesStayOnOneLinePlainAndTheColumnsKeepTheirWidths) {
    const std::string longName(300, 'W');
    applyPartFields(parts(), nlohmann::json{{"assertions",
                                            {{{"pid", 501}, {"name", longName}, {"held", "1:00:00"}, {"kind", "NoIdleSleepAssertion"}},
                                             {{"pid", 502}, {"name", "<b>x</b>"}, {"held", "—"}, {"kind", "PreventSystemSleep"}, {"reason", "audio"}}}}});
    // Gives 501 a button and 502 the plain word "system", so the action column can be measured
    // with either content.
    show([](const SleepAssertion& record) { return record.pid == 501 ? BlockerAction::quit : BlockerAction::system; });
    EXPECT_EQ(named("count")->text(), "2 active assertions");

    const auto names = tab->findChildren<ElidedLabel*>("blockerName");
    ASSERT_EQ(names.size(), 2);
    const ElidedLabel& longLabel = *names[0];
    EXPECT_EQ(longLabel.text().toStdString(), longName);
    EXPECT_TRUE(longLabel.shownText().endsWith(QChar(0x2026))) << "cut at its end";
    // Less than two line heights means that the name was cut and not wrapped.
    EXPECT_LT(longLabel.height(), 2 * longLabel.fontMetrics().height()) << "one line";
    EXPECT_EQ(testing::shownText(*names[1]), "<b>x</b>");
    EXPECT_EQ(names[1]->textFormat(), Qt::PlainText);
    // The long name must not push its row past the visible width.
    EXPECT_LE(row(501)->width(), tab->viewport()->width());

    const QAbstractButton* quit = rowButton(501, "Quit");
    ASSERT_NE(quit, nullptr);
    // Measures the cell around the button, not the button, as the fixed width belongs to the
    // column.
    EXPECT_EQ(quit->parentWidget()->width(), kActionColumnWidth);
    EXPECT_EQ(label("1:00:00")->parentWidget()->width(), kHeldColumnWidth);
    EXPECT_EQ(label("system")->parentWidget()->width(), kActionColumnWidth);
    EXPECT_NE(label("NoIdleSleepAssertion — "), nullptr);
}

TEST_F(SleepBlockersTabTest, QuitAsksAboutTheNamedAppInPlainText) {
    applyPartFields(parts(), nlohmann::json{{"assertions", {{{"pid", 502}, {"name", "<b>x</b>"}, {"kind", "PreventSystemSleep"}}}}});
    show([](const SleepAssertion&) { return BlockerAction::quit; });
    // Clicks without waiting for a read, since the list was set directly and the row is there as
    // soon as the tab shows.
    rowButton(502, "Quit")->click();
    settle();
    ConfirmDialog* question = tab->question();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->windowTitle(), "Quit <b>x</b>?");
    EXPECT_EQ(question->destructiveButton()->text(), "Quit");
    // reject() is what Qt's dialogs call for Escape, so this covers a dismissal that presses
    // neither button.
    question->reject();
    settle();
    EXPECT_FALSE(tab->pending().pending()) << "any dismissal forgets the row";
}

} // namespace
} // namespace qvn
