// The Status tab on Qt's offscreen platform over the parts it takes (and
// those under them) and the decision log: "Sleep now" asked and answered,
// "Why?" through a presenter of the log sheet, the fields a fixture sets, the freeze badge and the tab in
// Chinese.

#include "QuorvaneApp/Views/Status/StatusTab.hpp"

#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"
#include "QuorvaneApp/State/Status/DecisionRows.hpp"
#include "QuorvaneApp/State/Status/StatusTabModel.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Dashboard/SheetPresenter.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/KitButton.hpp"
#include "QuorvaneApp/Views/Kit/KitText.hpp"
#include "QuorvaneApp/Views/Status/CoreGridView.hpp"
#include "QuorvaneApp/Views/Status/DecisionLogView.hpp"
#include "Views/ViewFixture.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// The fixture puts a tab in a plain window, next to a presenter that can open the decision log,
// the one sheet this tab needs. Tests push state in through the parts or the fixture fields,
// before or after show(), and read the result from labels and buttons found by name.
class StatusTabTest : public testing::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(720, 900);
        // The one sheet the tab opens, read afresh as the dashboard reads it.
        presenter = std::make_unique<SheetPresenter>(
            *window, parts().dashboard(), [this](DashboardSheet, std::function<void()> dismiss) {
                // A new view is built for an opening from the log as it stands then, and it
                // receives the callback with which it can close its sheet.
                return SheetContent{new DecisionLogView(newestDecisions(parts().leases().decisionLog()), std::move(dismiss))};
            });
    }
    // The presenter refers to the window and goes first. Deleting the window also deletes the tab,
    // its Qt child, and both must be gone before the base class clears up the parts under them.
    void TearDown() override {
        presenter.reset();
        window.reset();
        ViewFixture::TearDown();
    }
    StatusTab& show() {
        // The tab belongs to the window by Qt parentage, so the fixture keeps a plain pointer. The
        // lambda reads displayAsleep when it is called, which lets a test change the display state
        // after the tab exists.
        tab = new StatusTab({parts().session(), parts().leases(), parts().backpack(), parts().workload(), parts().dashboard()},
                            presenter.get(), [this] { return displayAsleep; }, window.get());
        tab->resize(720, 900);
        window->show();
        settle();
        return *tab;
    }
    // Takes the fixture fields as JSON text and applies them to the parts. It works before show()
    // too, which is how a test sets the state that the tab first appears with.
    void set(const char* fields) {
        applyPartFields(parts(), nlohmann::json::parse(fields));
        settle();
    }
    QString named(const char* name) const {
        QLabel* label = tab->findChild<QLabel*>(name);
        // The marker tells a label that is absent from one that is there but empty.
        return label ? label->text() : QString("<none>");
    }
    // The name alone may also fit other kinds of button, so the cast decides; null means that the
    // tab does not offer this button now.
    KitButton* button(const char* name) const {
        for (QAbstractButton* each : tab->findChildren<QAbstractButton*>(name)) {
            if (auto* kit = dynamic_cast<KitButton*>(each)) return kit;
        }
        return nullptr;
    }
    // The texts come in the order of the tab's children, and tests index them: among the
    // "metricValue" labels, 1 is the core load, 2 the power and 3 the temperature.
    std::vector<QString> texts(const char* name) const {
        std::vector<QString> found;
        for (QLabel* label : tab->findChildren<QLabel*>(name)) found.push_back(label->text());
        return found;
    }
    std::vector<std::string> loggedActions() {
        std::vector<std::string> actions;
        // The newest action stands at the back of this list, the reverse of the order in which the
        // sheet shows them.
        for (const DecisionEntry& entry : parts().leases().decisionLog().recent(50)) actions.push_back(entry.action);
        return actions;
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<SheetPresenter> presenter;
    StatusTab* tab = nullptr;
    bool displayAsleep = false;
};

TEST_F(StatusTabTest, SleepNowAsksFirstCancelWritesNothingAndConfirmingIsLoggedAndListedFirst) {
    // An older entry gives the cancel step something that must stay unchanged and gives the sheet
    // a second row to order.
    parts().leases().decisionLog().append({1, "agent", "lease.acquire", "older", "running", "tests", 1});
    show();
    EXPECT_FALSE(button("sleepNow")->isEnabled()) << "nothing keeps the Mac awake";
    set(R"({"agentLeaseActive": true})");
    ASSERT_TRUE(button("sleepNow")->isEnabled());
    EXPECT_EQ(named("subtitle"), "Kept awake by agents");

    button("sleepNow")->click();
    settle();
    ASSERT_NE(tab->question(), nullptr);
    EXPECT_EQ(tab->question()->windowTitle(), "Sleep now?");
    EXPECT_EQ(tab->question()->destructiveButton()->text(), "Sleep now");
    tab->question()->cancelButton()->click();
    settle();
    // Cancelling leaves the log with just the entry written at the start.
    EXPECT_EQ(loggedActions(), (std::vector<std::string>{"lease.acquire"}));

    button("sleepNow")->click();
    settle();
    ASSERT_NE(tab->question(), nullptr);
    tab->question()->destructiveButton()->click();
    // Confirming starts work that ends later, so the test runs the executor until the second entry
    // has been written.
    ASSERT_TRUE(executor.runUntil([&] { return loggedActions().size() == 2; }, 20s));
    settle();
    EXPECT_EQ(loggedActions().back(), "sleep.now");
    EXPECT_FALSE(button("sleepNow")->isEnabled()) << "the lease ended";

    button("why")->click();
    settle();
    QDialog* sheet = presenter->dialog(DashboardSheet::decisionLog);
    ASSERT_NE(sheet, nullptr);
    std::vector<QString> shown;
    for (QLabel* label : sheet->findChildren<QLabel*>()) shown.push_back(label->text());
    const auto newest = std::ranges::find(shown, "sleep.now");
    const auto older = std::ranges::find(shown, "lease.acquire");
    ASSERT_NE(newest, shown.end());
    ASSERT_NE(older, shown.end());
    // Both iterators point into the same list of label texts, so the smaller one belongs to the
    // row that comes first in the sheet.
    EXPECT_LT(newest, older) << "newest first";
}

// Starts with nothing to show, where the grid, the lease rows and the unfreeze button are absent,
// and then delivers all the fields at once.
TEST_F(StatusTabTest, ShowsTheFieldsAndTheDisplayAsTheyAreDelivered) {
    show();
    EXPECT_EQ(named("subtitle"), "Keep-awake is off");
    EXPECT_EQ(texts("noLeases"), std::vector<QString>{"No agent leases"});
    EXPECT_EQ(tab->findChild<QWidget*>("coreGrid"), nullptr);
    EXPECT_EQ(button("unfreezeAll"), nullptr);

    // Set before the fields are applied, so the tab already finds the display asleep when it works
    // out its subtitle again.
    displayAsleep = true;
    setCoreLoadSample(parts().dashboard().coreLoad(), CoreLoadSample{{0.5, 0.25, 1.0}, {0, 0, 1}, {}});
    set(R"({"lidClosed": true, "temperatureC": 52.34, "powerSnapshot": {"onAC": true, "percent": 80},
            "frozenNames": ["Orca", "Vadero"],
            "leaseSummary": {"holders": [{"id": "b1", "mode": "full", "ttlSeconds": 1800, "createdAt": 1,
                                          "project": "/p/orbit", "reason": "build"}]}})");
    EXPECT_EQ(named("subtitle"), "Sleep is allowed");
    // The average is (0.5 + 0.25 + 1.0) / 3 = 0.583, shown as 58%.
    EXPECT_EQ(named("coreSummary"), "3 cores · avg 58%");
    EXPECT_NE(tab->findChild<QWidget*>("coreGrid"), nullptr);
    EXPECT_EQ(texts("metricValue")[2], "80% · AC");
    // The reading of 52.34 is shown with one decimal.
    EXPECT_EQ(texts("metricValue")[3], "52.3 °C");
    EXPECT_NE(button("unfreezeAll"), nullptr);
    // The closed lid gives one chip and the frozen apps share the other, however many they are.
    EXPECT_EQ(tab->findChildren<QWidget*>("statusChip").size(), 2);
    EXPECT_EQ(tab->findChildren<QWidget*>("leaseRow").size(), 2) << "the refusal and the holder";
    EXPECT_TRUE(texts("noLeases").empty());
}

// A core sample comes every 2 seconds while the tab shows: it changes the
// labels and the grid, and the cards stay.
TEST_F(StatusTabTest, ANewCoreSampleChangesLabelsAndTheGridInPlace) {
    setCoreLoadSample(parts().dashboard().coreLoad(), CoreLoadSample{{0.5, 0.25, 1.0}, {0, 0, 1}, {}});
    show();
    // A QPointer turns null when its object is deleted, so these four will show whether the next
    // sample rebuilt any of the widgets.
    const QPointer<CoreGridView> grid = tab->findChild<CoreGridView*>("coreGrid");
    const QPointer<QLabel> summary = tab->findChild<QLabel*>("coreSummary");
    const QPointer<QLabel> score = tab->findChild<QLabel*>("energyScore");
    const QPointer<QLabel> headline = tab->findChild<QLabel*>("headline");
    ASSERT_TRUE(grid && summary && score && headline);
    const QString scoreBefore = score->text();

    // All three cores go to full load, which changes the average from 58% to 100% and the first
    // cell from 50% to 100%.
    setCoreLoadSample(parts().dashboard().coreLoad(), CoreLoadSample{{1.0, 1.0, 1.0}, {0, 0, 1}, {}});
    settle();
    ASSERT_TRUE(grid && summary && score && headline) << "no card was made anew";
    // The pointer still being set proves that the old grid lives; this proves that no other one
    // has taken its place.
    EXPECT_EQ(tab->findChild<CoreGridView*>("coreGrid"), grid.data());
    EXPECT_EQ(summary->text(), "3 cores · avg 100%");
    EXPECT_EQ(grid->cells().front().percent, "100%");
    EXPECT_EQ(texts("metricValue")[1], "100%");
    EXPECT_NE(score->text(), scoreBefore) << "the score follows the load";
}

// The badge marks a change that the user can watch. Names already frozen when the tab appears must
// not set it off, but one added later must.
TEST_F(StatusTabTest, AFreezeShowsTheBadgeForSevenTenthsOfASecondAndNotOnFirstAppearance) {
    set(R"({"frozenNames": ["Orca"]})");
    show();
    EXPECT_FALSE(tab->freezePulse().shown().value());
    set(R"({"frozenNames": ["Orca", "Vadero"]})");
    // Checked before the clock moves on, since the badge lasts only 700 ms of the executor's time.
    EXPECT_TRUE(tab->freezePulse().shown().value());
    executor.advance(700ms);
    settle();
    EXPECT_FALSE(tab->freezePulse().shown().value());
}

TEST_F(StatusTabTest, ALongFrozenNameStaysOnOneLineShortenedInTheMiddle) {
    // With "Tail" at the end the name has 204 characters, far more than fit in a tab 720 pixels
    // wide.
    const std::string name(200, 'x');
    set((R"({"frozenNames": [")" + name + "Tail\"]}").c_str());
    show();
    auto* label = dynamic_cast<ElidedLabel*>(tab->findChild<QLabel*>("frozenName"));
    ASSERT_NE(label, nullptr);
    // The label keeps the full name as its text; only what it draws is shortened.
    EXPECT_EQ(label->text().toStdString(), name + "Tail");
    const QString shown = label->shownText();
    // U+2026 is the ellipsis. Together with the surviving "Tail" it shows that the cut is not at
    // the end of the name.
    EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("Tail")) << shown.toStdString();
}

TEST_F(StatusTabTest, InChineseTheHeadlineAndChipsAreTranslatedAndALeaseTitleStaysAsItIs) {
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    // Installed before the fields are set and the tab is built, so the texts are translated from
    // the start.
    QCoreApplication::installTranslator(&chinese);
    set(R"({"lidClosed": true, "agentLeaseActive": true, "frozenNames": ["Orca"],
            "leaseSummary": {"holders": [{"id": "b1", "mode": "full", "ttlSeconds": 1800, "createdAt": 1,
                                          "project": "/p/orbit-ledger"}]}})");
    show();
    const auto translated = [](const std::string& key) { return QCoreApplication::translate("Quorvane", key.c_str()); };
    StatusInputs inputs;
    inputs.lidClosed = true;
    inputs.agentLeaseActive = true;
    // The English source text comes from the same function that words the status, so the test can
    // look up the translation that it expects.
    const std::string headline = statusView(inputs).headline.text;
    EXPECT_EQ(headline, "Lid closed — still awake");
    EXPECT_EQ(named("headline"), translated(headline));
    // The lookup gives back the key itself when there is no translation, so being equal to the
    // looked-up text would not prove that anything was translated.
    EXPECT_NE(named("headline").toStdString(), headline);
    std::vector<QString> chips;
    for (QWidget* chip : tab->findChildren<QWidget*>("statusChip")) {
        for (QLabel* label : chip->findChildren<QLabel*>()) {
            // A chip may also hold labels without text, which say nothing about the translation.
            if (!label->text().isEmpty()) chips.push_back(label->text());
        }
    }
    EXPECT_EQ(chips, (std::vector<QString>{translated("Lid closed"), translated("Frozen %1").arg(1)}));
    EXPECT_NE(chips[0], "Lid closed");
    // The title is the last part of the project path. It is the user's own name for the project,
    // so it must not be translated.
    EXPECT_EQ(tab->findChild<QLabel*>("leaseTitle")->text(), "orbit-ledger");
    // A translator works for the whole application; taking it out gives the tests that follow
    // their English texts back.
    QCoreApplication::removeTranslator(&chinese);
}

} // namespace
} // namespace qvn
