// The dashboard's content on Qt's offscreen platform over a real AppState
// on a manual executor: header controls, banner, subtitles, footer, pin,
// the Workload settings popover, the sheets and the panes.

#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardHeader.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardSidebar.hpp"
#include "QuorvaneApp/Views/Dashboard/HeaderButton.hpp"
#include "QuorvaneApp/Views/Kit/PlainText.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "State/RecordingShell.hpp"
#include "State/StateTestEnvironment.hpp"
#include "support/PrivateHelper.hpp"
#include "Views/ViewFixture.hpp"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace qvn {
namespace {

class DashboardViewTest : public testing::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        // The socket path is only a name at this point; a test that needs a helper behind it
        // starts one itself.
        makeState(testing::stateTestEnvironment(executor, *this, home() / "helper.sock"));
    }
    // Replaces the state, also in the middle of a test. The window goes first because its view is
    // built on the old state, and the old state lets go of the shell before it is dropped. No
    // state exists yet on the call from SetUp, hence the check.
    void makeState(AppEnvironment environment) {
        window.reset();
        if (state) state->context().setShell(nullptr);
        state = AppState::make(std::move(environment));
        state->context().setShell(&shell);
    }
    void TearDown() override {
        // The view has to go while the state it was made from is still there.
        window.reset();
        state->context().setShell(nullptr);
        ViewFixture::TearDown();
    }

    // Puts a new view in a new window and replaces any earlier one. The window owns the view
    // through its layout, so view is valid only as long as that window. With the default content
    // no panes, sheets or popover are supplied.
    DashboardView& show(DashboardContent content = {}) {
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        view = new DashboardView(state->dashboard(), state->session(), std::move(content));
        layout->addWidget(view);
        window->resize(900, 640);
        window->show();
        return *view;
    }
    // Finds the sidebar button by the tab's name and settles after the click, so callers can check
    // the result at once.
    void select(DashboardTab tab) {
        view->findChild<QAbstractButton*>(toString(tab).data())->click();
        settle();
    }
    // Our widgets have no meta-object of their own: they are told apart by
    // a cast from the Qt class they derive from.
    std::vector<HeaderButton*> shownButtons() const {
        std::vector<HeaderButton*> buttons;
        // Searches for the Qt base class and keeps the visible buttons that pass the cast, in the
        // order findChildren returns them; the tests rely on that order when they take the front
        // or the back.
        for (QAbstractButton* button : view->header().findChildren<QAbstractButton*>()) {
            if (auto* header = dynamic_cast<HeaderButton*>(button); header && header->isVisible()) buttons.push_back(header);
        }
        return buttons;
    }
    std::vector<std::string> headerButtons() const {
        std::vector<std::string> names;
        for (const HeaderButton* button : shownButtons()) names.push_back(button->accessibleName().toStdString());
        return names;
    }
    // A banner that is absent and one that is merely hidden both give null, so tests need a single
    // check.
    QWidget* shownBanner() const {
        QWidget* banner = view->header().banner();
        return banner && banner->isVisible() ? banner : nullptr;
    }
    static QString bannerText(const QWidget& banner) {
        // Labels without text, such as one that holds only a picture, are passed over.
        for (const QLabel* label : banner.findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) return label->text();
        }
        return {};
    }
    // A missing label fails the test with its name and gives an empty string, so the test goes on
    // without a null pointer.
    QString text(const char* name) const {
        const QLabel* label = view->findChild<QLabel*>(name);
        EXPECT_NE(label, nullptr) << name;
        return label ? label->text() : QString();
    }

    // Declared before the state, which holds a pointer to it, so the shell is destroyed later.
    testing::RecordingShell shell;
    std::shared_ptr<AppState> state;
    std::unique_ptr<QWidget> window;
    DashboardView* view = nullptr;
};

TEST_F(DashboardViewTest, EachTabShowsItsControlsAndTheBannerUntilTapped) {
    show();
    state->context().showBanner("<b>Mail</b> could not be frozen.", Tone::error);
    settle();
    // The banner is shown once before the loop, so finding it under each tab proves that changing
    // tabs does not dismiss it.
    for (const DashboardTab tab : allCases<DashboardTab>()) {
        select(tab);
        const std::vector<std::string> expected =
            tab == DashboardTab::timer      ? std::vector<std::string>{"Pin dashboard on top"}
            : tab == DashboardTab::workload ? std::vector<std::string>{"How Workload works", "Workload settings"}
                                            : std::vector<std::string>{};
        EXPECT_EQ(headerButtons(), expected) << toString(tab);
        EXPECT_EQ(text("tabTitle").toStdString(), toString(tab));
        ASSERT_NE(shownBanner(), nullptr) << toString(tab);
        EXPECT_EQ(bannerText(*shownBanner()), "<b>Mail</b> could not be frozen.");
        EXPECT_LE(view->header().banner()->width(), 320);
    }
    // Through the window onto the banner's words, as a pointer meets it.
    const QLabel* words = shownBanner()->findChildren<QLabel*>().back();
    // The click goes to the native window at the position of the words, so Qt itself picks the
    // widget under the pointer. A click sent straight to the banner would miss a label that keeps
    // the press to itself.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, words->mapTo(window.get(), words->rect().center()));
    settle();
    EXPECT_EQ(state->context().banner().value(), std::nullopt);
    EXPECT_EQ(shownBanner(), nullptr);
}

TEST_F(DashboardViewTest, TheTimerSubtitleFollowsTheSession) {
    // Listens on the path that SetUp gave to the state, and has to live until the end of the test
    // for both sessions to be started.
    const testing::PrivateHelper helper(*this, home() / "helper.sock");
    show();
    select(DashboardTab::timer);
    EXPECT_EQ(text("tabSubtitle"), "Lid close sleeps normally");
    // Runs a task to its end on the manual executor, with a limit of 20 seconds. A failed ASSERT
    // leaves only this lambda, so the test would still go on to its next check.
    const auto finishTask = [&](Task<void> task) {
        const auto handle = spawn(executor, std::move(task));
        ASSERT_TRUE(executor.runUntil([&] { return handle.isDone(); }, std::chrono::seconds(20)));
    };
    finishTask(state->session().start(60));
    // Posted events are delivered so that the subtitle catches up with the session before it is
    // read.
    QApplication::processEvents();
    EXPECT_EQ(text("tabSubtitle"), "Sleep returns when the timer ends");
    finishTask(state->session().startForever());
    QApplication::processEvents();
    EXPECT_EQ(text("tabSubtitle"), "Sleep is disabled until you restore it");
}

TEST_F(DashboardViewTest, TheFooterFollowsTheHelperAndAsksForFeedbackAndUpdates) {
    show();
    EXPECT_EQ(text("helperState"), "Helper unavailable");
    view->findChild<QAbstractButton*>("Send feedback")->click();
    EXPECT_TRUE(state->dashboard().feedbackVisible().value());
    view->findChild<QAbstractButton*>("Check for updates")->click();
    // The two footer buttons lead to different places: feedback raises a flag on the dashboard,
    // while the update check is passed to the shell, which counts it.
    EXPECT_EQ(shell.updateChecks, 1);
}

TEST_F(DashboardViewTest, APinClickWritesTheConfigurationAndFlipsTheButton) {
    show();
    select(DashboardTab::timer);
    ASSERT_EQ(shownButtons().size(), 1u);
    QTest::mouseClick(shownButtons().front(), Qt::LeftButton);
    settle();
    // Read back from the disk, so the click must have saved the setting and not just changed it in
    // memory.
    EXPECT_TRUE(AppConfig::load(configDir() / "config.json").pinWindow);
    EXPECT_EQ(headerButtons(), std::vector<std::string>{"Unpin dashboard"});
    // Fetched again after the click, since the header may have replaced its buttons.
    const HeaderButton* pin = shownButtons().front();
    EXPECT_EQ(pin->control().symbol, "pin.fill");
    EXPECT_EQ(pin->toolTip(), plainToolTip("Stop keeping the dashboard in front"));
}

TEST_F(DashboardViewTest, ASecondClickOnWorkloadSettingsClosesItsPopover) {
    DashboardContent content;
    content.workloadSettings = [](QWidget&) { return new QLabel("panel"); };
    show(std::move(content));
    select(DashboardTab::workload);
    ASSERT_EQ(shownButtons().size(), 2u);
    // The header lists the guide first and the settings last; the action is checked below so that
    // a change of order fails clearly.
    HeaderButton* settings = shownButtons().back();
    ASSERT_EQ(settings->control().action, HeaderAction::toggleWorkloadSettings);
    QTest::mouseClick(settings, Qt::LeftButton);
    settle();
    // The pointer turns null if the popover is deleted, so the check after the second click can
    // accept either a deleted or a hidden one.
    QPointer<QWidget> popover = view->workloadSettingsPopover();
    ASSERT_TRUE(popover && popover->isVisible());
    QTest::mouseClick(settings, Qt::LeftButton);
    settle();
    EXPECT_TRUE(!popover || !popover->isVisible());
    // Catches the case where the click closed the first popover and opened another in its place.
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
}

TEST_F(DashboardViewTest, SheetsClearTheirFlagOnEscapeUnlessTheyRefuse) {
    DashboardContent content;
    content.sheet = [](DashboardSheet sheet, std::function<void()>) {
        // The second value is true for the setup sheet alone and makes it refuse to be dismissed;
        // the feedback sheet can be.
        return SheetContent{new QLabel("sheet"), sheet == DashboardSheet::setup};
    };
    show(std::move(content));
    const auto escape = [&](DashboardSheet sheet) {
        QDialog* dialog = view->sheets().dialog(sheet);
        // Returns quietly when there is no dialog, so the callers assert that it exists before
        // they press Escape.
        if (!dialog) return;
        QTest::keyClick(dialog, Qt::Key_Escape);
        settle();
    };
    // Sheets come once the window is on screen.
    state->dashboard().showFeedback();
    settle();
    ASSERT_NE(view->sheets().dialog(DashboardSheet::feedback), nullptr);
    EXPECT_TRUE(view->sheets().dialog(DashboardSheet::feedback)->isVisible());
    escape(DashboardSheet::feedback);
    EXPECT_FALSE(state->dashboard().feedbackVisible().value());

    state->dashboard().showSetup();
    settle();
    ASSERT_NE(view->sheets().dialog(DashboardSheet::setup), nullptr);
    escape(DashboardSheet::setup);
    // Escape must have left the dialog in place for this line to reach it. Closing the window is
    // the second way out that the sheet has to refuse.
    view->sheets().dialog(DashboardSheet::setup)->close();
    settle();
    EXPECT_TRUE(state->dashboard().setupVisible().value()) << "the setup sheet refuses Escape and closing";
    // Clearing the flag from the state still takes the sheet down, whether the dialog is then
    // deleted or only hidden.
    state->dashboard().hideSetup();
    settle();
    EXPECT_TRUE(!view->sheets().dialog(DashboardSheet::setup) || !view->sheets().dialog(DashboardSheet::setup)->isVisible());
}

TEST_F(DashboardViewTest, APaneIsMadeAnewEachTimeItsTabShows) {
    int made = 0;
    DashboardContent content;
    content.pane = [&made](DashboardTab tab, SheetPresenter&) -> QWidget* {
        // Tabs without a pane of their own give null, which is why the view has no pane while
        // Status is selected.
        if (tab != DashboardTab::disk) return nullptr;
        ++made;
        return new QLabel("disk pane");
    };
    show(std::move(content));
    select(DashboardTab::disk);
    // Becomes null when the widget is destroyed, which lets the test see that leaving the tab
    // deleted the pane and did not just hide it.
    const QPointer<QWidget> first = view->pane();
    ASSERT_TRUE(first);
    select(DashboardTab::status);
    EXPECT_EQ(view->pane(), nullptr);
    EXPECT_TRUE(!first) << "the pane outlived its tab";
    select(DashboardTab::disk);
    EXPECT_NE(view->pane(), nullptr);
    EXPECT_EQ(made, 2);
}

// The highlight travels to a newly selected row unless Reduce motion or low
// motion is on; then it is drawn there at once.
TEST_F(DashboardViewTest, TheHighlightJumpsWhileEitherMotionSettingIsOn) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> variables;
        bool reduceMotion;
        bool travels;
    };
    // Low motion comes from an environment variable and Reduce motion from the accessibility
    // settings, so each is tried alone; either one must be enough to stop the travel.
    for (const Case& c : {Case{"neither", {}, false, true}, Case{"low motion", {{"QVN_LOW_MOTION", "1"}}, false, false},
                          Case{"Reduce motion", {}, true, false}}) {
        AppEnvironment environment = testing::stateTestEnvironment(executor, *this, home() / "helper.sock", c.variables);
        // The flag is copied into the lambda because the state keeps the environment after this
        // pass of the loop, when a reference to the case could no longer be relied on.
        environment.accessibilityDisplay = [reduce = c.reduceMotion] { return platform::AccessibilityDisplay{reduce, false}; };
        makeState(std::move(environment));
        show();
        settle();
        select(DashboardTab::disk);
        const QWidget* disk = view->sidebar().findChild<QWidget*>("Disk");
        ASSERT_NE(disk, nullptr);
        // Checked straight after the selection, while a travelling highlight is still on its way:
        // its top then differs from the row's, whereas a jump has already brought the two level.
        EXPECT_EQ(view->sidebar().highlightMoving(), c.travels) << c.name;
        EXPECT_EQ(view->sidebar().highlightGeometry().top() == disk->geometry().top(), !c.travels) << c.name;
    }
}

} // namespace
} // namespace qvn
