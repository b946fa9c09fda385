// The Backpack settings sheet through the dashboard's sheet presenter on
// Qt's offscreen platform, over the parts it takes (and those under them):
// what reaches config.json, the app picker over it, and the chips.

#include "QuorvaneApp/Views/Backpack/BackpackSettingsView.hpp"

#include "QuorvaneApp/Snap/Fixture/PartFixtureFields.hpp"
#include "QuorvaneApp/Views/Backpack/AppPickerView.hpp"
#include "QuorvaneApp/Views/Backpack/FlowChips.hpp"
#include "QuorvaneApp/Views/Dashboard/SheetPresenter.hpp"
#include "QuorvaneApp/Views/Kit/ChoiceChip.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "Views/ViewFixture.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <fstream>

namespace qvn {
namespace {

// Drives the sheet through its own controls and judges the outcome by config.json as it stands on
// disk, not by the session's copy. open() sets `sheet`, which click() and slide() rely on, so a
// test calls it first and again after each dismissal.
class BackpackSettingsViewTest : public testing::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        window.resize(900, 800);
        window.show();
        // The view is handed the presenter's own dismiss callback, so a view that closes itself
        // also changes what isOpen() reads.
        presenter = std::make_unique<SheetPresenter>(
            window, parts().dashboard(), [this](DashboardSheet, std::function<void()> dismiss) {
                return SheetContent{new BackpackSettingsView(parts().session(), parts().workload(), parts().backpack(),
                                                             std::move(dismiss))};
            });
    }
    void TearDown() override {
        // The presenter was built over the parts' dashboard, so it goes before the base fixture is
        // torn down.
        presenter.reset();
        ViewFixture::TearDown();
    }
    BackpackSettingsView& open() {
        presenter->show(DashboardSheet::backpackSettings);
        settle();
        sheet = presenter->dialog(DashboardSheet::backpackSettings)->findChild<BackpackSettingsView*>();
        return *sheet;
    }
    bool isOpen() const { return presenter->visible(DashboardSheet::backpackSettings).value(); }
    void click(const QString& name) {
        QAbstractButton* button = find(*sheet, name);
        // The assertion returns from this helper only: a missing button is recorded as a failure
        // and the test goes on.
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        settle();
    }
    // A user's drag: the slider reports the action, then its new value.
    void slide(const char* name, int value) {
        auto* slider = sheet->findChild<QSlider*>(QString::fromLatin1(name));
        ASSERT_NE(slider, nullptr) << name;
        // The position has to be set first, because triggerAction() reports the action and then
        // takes the current position as the value. A plain setValue() would change the value
        // without reporting an action.
        slider->setSliderPosition(value);
        slider->triggerAction(QAbstractSlider::SliderMove);
        settle();
    }
    void press(QWidget& target, Qt::Key key) {
        QTest::keyClick(&target, key);
        settle();
    }
    std::string configText() const { return readWholeFile(configDir() / "config.json"); }
    nlohmann::json saved() const { return nlohmann::json::parse(configText())["backpack"]; }
    // update() replaces just the named members, so the others keep their stored values; a list
    // such as the whitelist is replaced whole.
    void storeBackpack(const nlohmann::json& members) {
        nlohmann::json merged = parts().session().config().value().backpack;
        merged.update(members);
        parts().session().setBackpack(merged.get<BackpackSettings>());
    }
    // A few edits of every kind.
    void edit() {
        click("Lower scheduler priority");
        click("Aggressive");
        click("Only while the lid is closed");
    }

    QWidget window;
    std::unique_ptr<SheetPresenter> presenter;
    BackpackSettingsView* sheet = nullptr;
};

// Storing a list first gives the file a known content, and comparing its entire text catches a
// change to any member, not only to the edited ones.
TEST_F(BackpackSettingsViewTest, CancelAndEscapeWriteNothing) {
    storeBackpack({{"whitelist", {"org.example.a"}}});
    const std::string before = configText();
    open();
    edit();
    click("Cancel");
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(configText(), before);

    open();
    edit();
    // Escape is sent to the dialog around the sheet, not to the sheet.
    press(*presenter->dialog(DashboardSheet::backpackSettings), Qt::Key_Escape);
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(configText(), before);
}

// The stored 50 lies outside what the slider can show. Both rounds save other members, so a sheet
// that wrote the slider's value back would replace the 50 with the clamped number.
TEST_F(BackpackSettingsViewTest, DoneAndReturnWriteTheEditsAndLeaveAStoredThresholdAlone) {
    storeBackpack({{"temperatureThreshold", 50}, {"basis", "temperature"}});
    open();
    click("Lower scheduler priority");
    click("Pause apps (experimental)");
    click("Allow pausing apps over 1 GB");
    click("Done");
    EXPECT_FALSE(isOpen());
    nlohmann::json stored = saved();
    EXPECT_EQ(stored["lowerPriority"], false);
    EXPECT_EQ(stored["freezeApps"], true);
    EXPECT_EQ(stored["allowLargeAppFreeze"], true);
    EXPECT_EQ(stored["temperatureThreshold"], 50) << "the slider clamps what it shows, not what is stored";

    // The second round starts from what the first one stored and ends with Return in place of
    // Done. The slider's 68 has to show as "68%" and be saved as the number 68.
    open();
    click("Workload");
    slide("workloadSlider", 68);
    EXPECT_EQ(sheet->findChild<QWidget*>(QStringLiteral("workloadValue"))->property("text").toString(),
              QStringLiteral("68%"));
    press(*sheet, Qt::Key_Return);
    EXPECT_FALSE(isOpen());
    stored = saved();
    EXPECT_EQ(stored["basis"], "workload");
    EXPECT_EQ(stored["workloadThreshold"], 68);
    EXPECT_EQ(stored["temperatureThreshold"], 50);
}

// The sheet opens while `enabled` is true, then a peer turns it off and sets the cooldown to 600.
// Done may carry over only the member edited here, the intensity; saving the whole draft would
// turn `enabled` on again and bring the timer back.
TEST_F(BackpackSettingsViewTest, DoneKeepsWhatAPeerChangedWhileTheSheetWasOpen) {
    parts().backpack().setBackpack([&] {
        BackpackSettings on = parts().session().config().value().backpack;
        on.enabled = true;
        return on;
    }());
    // Makes sure there is a timer to lose; otherwise the last check would hold without proving
    // anything.
    ASSERT_TRUE(parts().backpack().hasBackpackTimer());
    open();
    BackpackSettings peer = parts().session().config().value().backpack;
    peer.enabled = false;
    peer.manualThawCooldownSeconds = 600;
    parts().backpack().setBackpack(peer);  // as config.set does
    settle();
    click("Aggressive");
    click("Done");
    const nlohmann::json stored = saved();
    EXPECT_EQ(stored["enabled"], false);
    EXPECT_EQ(stored["manualThawCooldownSeconds"], 600);
    EXPECT_EQ(stored["intensity"], "aggressive");
    EXPECT_FALSE(parts().backpack().hasBackpackTimer());
}

// Notes is already on the stored list and so comes up marked, while Tool is free to pick.
TEST_F(BackpackSettingsViewTest, ThePickerMarksTheListAndAPickAppendsAndCloses) {
    storeBackpack({{"whitelist", {"org.example.notes"}}});
    applyPartFields(parts(), {{"runningApps",
                              {{{"name", "Notes"}, {"bundleId", "org.example.notes"}},
                               {{"name", "Tool"}, {"bundleId", "org.example.tool"}}}}});
    open();
    click("Add app Never touch");
    AppPickerView* picker = sheet->picker();
    ASSERT_NE(picker, nullptr);
    QAbstractButton* notes = find(*picker, QStringLiteral("Notes"));
    ASSERT_NE(notes, nullptr);
    EXPECT_FALSE(notes->isEnabled());
    // Qt ignores click() on a disabled button, so the picker has to stay open.
    notes->click();
    settle();
    EXPECT_NE(sheet->picker(), nullptr) << "a marked row never picks";

    find(*picker, QStringLiteral("Tool"))->click();
    settle();
    EXPECT_EQ(sheet->picker(), nullptr);
    // The pick lands after the existing entry. It is looked up in the draft because Done has not
    // been pressed.
    EXPECT_EQ(sheet->draft().whitelist, (std::vector<std::string>{"org.example.notes", "org.example.tool"}));
}

// Runs on a FlowChips of its own without the sheet: the first callback gives a chip's text, the
// second records which value was to be removed.
TEST_F(BackpackSettingsViewTest, AChipsCrossRemovesOnlyItsValueAndTheWheelScrollsSideways) {
    std::vector<std::string> removed;
    std::vector<std::string> values;
    for (int i = 0; i < 30; ++i) values.push_back("org.example.app" + std::to_string(i));
    FlowChips chips(values, [](const std::string& id) { return id; },
                    [&](const std::string& id) { removed.push_back(id); });
    chips.resize(300, chips.sizeHint().height());
    chips.show();
    settle();
    QAbstractButton* cross = find(chips, QStringLiteral("Remove org.example.app3"));
    ASSERT_NE(cross, nullptr);
    cross->click();
    EXPECT_EQ(removed, std::vector<std::string>{"org.example.app3"});

    // The wheel check below needs somewhere to scroll to, which thirty chips in 300 pixels
    // provide.
    ASSERT_GT(chips.horizontalScrollBar()->maximum(), 0) << "one line, wider than the view";
    // One notch of an ordinary wheel, -120 on the vertical axis only, must move the horizontal
    // bar. It goes to the viewport, where a scroll area receives its wheel events.
    QWheelEvent wheel(QPointF(10, 5), chips.mapToGlobal(QPointF(10, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(chips.viewport(), &wheel);
    EXPECT_GT(chips.horizontalScrollBar()->value(), 0);
}

} // namespace
} // namespace qvn
