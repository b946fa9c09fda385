// The Timer tab on Qt's offscreen platform over a real AppState, with the
// configuration read back from config.json.

#include "QuorvaneApp/Views/Timer/TimerTab.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Kit/ChoiceChip.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"
#include "QuorvaneApp/Views/Timer/CountdownRing.hpp"
#include "QVNCore/Support/Json.hpp"
#include "State/StateTestEnvironment.hpp"
#include "support/PlatformFixture.hpp"
#include "support/TextFile.hpp"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

namespace qvn {
namespace {

class TimerTabTest : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        state = AppState::make(testing::stateTestEnvironment(executor, *this, home() / "helper.sock"));
    }
    void TearDown() override {
        tab.reset();
        state.reset();
        PlatformFixture::TearDown();
    }
    TimerTab& show() {
        tab = std::make_unique<TimerTab>(state->session(), state->backpack(), nullptr);
        tab->resize(720, 1400);
        tab->show();
        settle();
        return *tab;
    }
    void settle() {
        executor.runUntilIdle();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Our widgets have no meta-object: found by a Qt class, then cast.
    template <class Widget>
    Widget* find(const QString& name) const {
        for (QAbstractButton* button : tab->findChildren<QAbstractButton*>()) {
            auto* widget = dynamic_cast<Widget*>(button);
            if (widget && button->accessibleName() == name) return widget;
        }
        return nullptr;
    }
    void click(const QString& name) {
        QAbstractButton* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        settle();
    }
    nlohmann::json saved() const {
        std::ifstream file(configDir() / "config.json");
        return nlohmann::json::parse(file);
    }
    QString backpackLine() const {
        const auto* label = tab->findChild<QLabel*>(QStringLiteral("backpackStatus"));
        return label ? label->text() : QString();
    }

    ManualExecutor executor;
    std::shared_ptr<AppState> state;
    std::unique_ptr<TimerTab> tab;
};

TEST_F(TimerTabTest, ReminderChipsToggleTheStoredPercents) {
    show();
    click("Notify at 10 percent");
    EXPECT_EQ(saved()["batteryWarnPercents"], nlohmann::json({3, 10}));
    click("Notify at 3 percent");
    EXPECT_EQ(saved()["batteryWarnPercents"], nlohmann::json({10}));
    click("Notify at 10 percent");
    EXPECT_EQ(saved()["batteryWarnPercents"], nlohmann::json::array());
    for (const char* name : {"Notify at 10 percent", "Notify at 5 percent", "Notify at 3 percent"}) {
        EXPECT_FALSE(find<ChoiceChip>(name)->selected()) << name;
    }

    click("Notify at 5 percent");
    click("Low-battery notifications");
    EXPECT_EQ(find<ChoiceChip>("Notify at 5 percent"), nullptr) << "the row hides";
    EXPECT_EQ(saved()["batteryWarnPercents"], nlohmann::json({5})) << "and the list stays";
}

TEST_F(TimerTabTest, ForceSleepOffTakesGraceWithIt) {
    state->session().store().setForceSleep(true);
    state->session().refresh();
    show();
    ASSERT_TRUE(find<SwitchToggle>("One-minute grace")->isEnabled());
    click("Force sleep at ≤2%");
    EXPECT_EQ(saved()["forceSleep"], false);
    EXPECT_EQ(saved()["sleepGrace"], false);
    EXPECT_FALSE(find<SwitchToggle>("One-minute grace")->isEnabled());
    click("Force sleep at ≤2%");
    EXPECT_EQ(saved()["forceSleep"], true);
    EXPECT_FALSE(find<SwitchToggle>("One-minute grace")->value()) << "grace stays off until asked for";
}

TEST_F(TimerTabTest, BackpackSwitchesAndTheAutoPauseQuestion) {
    show();
    click("Backpack Mode");
    EXPECT_EQ(saved()["backpack"]["enabled"], true);
    ASSERT_TRUE(executor.runUntil([&] { return state->backpack().backpackStatus().value().hasSample; },
                                  std::chrono::seconds(20)));
    settle();
    EXPECT_FALSE(backpackLine().isEmpty());
    EXPECT_NE(backpackLine(), QStringLiteral("Starting…")) << "the immediate tick sampled";

    click("Pause apps automatically");
    ASSERT_NE(tab->autoPauseQuestion(), nullptr);
    EXPECT_TRUE(tab->confirmAutoPause());
    EXPECT_FALSE(find<SwitchToggle>("Pause apps automatically")->value()) << "off while asked";
    tab->autoPauseQuestion()->cancelButton()->click();
    settle();
    EXPECT_FALSE(tab->confirmAutoPause());
    EXPECT_EQ(saved()["backpack"]["freezeApps"], false);
    EXPECT_FALSE(find<SwitchToggle>("Pause apps automatically")->value());

    click("Pause apps automatically");
    tab->autoPauseQuestion()->destructiveButton()->click();
    settle();
    EXPECT_EQ(saved()["backpack"]["freezeApps"], true);
    EXPECT_TRUE(find<SwitchToggle>("Pause apps automatically")->value());

    click("Pause apps automatically");
    EXPECT_EQ(tab->autoPauseQuestion(), nullptr) << "off asks nothing";
    EXPECT_EQ(saved()["backpack"]["freezeApps"], false);
}

TEST_F(TimerTabTest, RingAnimatesOnlyWhenTheKindChanges) {
    state->session().handleSessionChange({SessionKind::timed, 3600, 3600});
    show();
    CountdownRing& ring = tab->ring();
    EXPECT_FALSE(ring.animating()) << "a ring first shown during a session does not pulse";
    for (int left = 3599; left > 3589; --left) {
        state->session().handleSessionChange({SessionKind::timed, left, 3600});
        EXPECT_FALSE(ring.animating()) << left;
    }
    EXPECT_EQ(tab->statusTitle().text(), QStringLiteral("Awake 59:50"));

    state->session().handleSessionChange({SessionKind::idle, 0, 0});
    settle();
    state->session().handleSessionChange({SessionKind::timed, 1800, 1800});
    EXPECT_TRUE(ring.animating());
    EXPECT_EQ(ring.haloProgress(), 0) << "the pulse starts on the ring";

    state->session().handleSessionChange({SessionKind::idle, 0, 0});
    setKitEnvironment(*tab, KitEnvironment{.lowMotion = true});
    state->session().handleSessionChange({SessionKind::timed, 1800, 1800});
    EXPECT_EQ(ring.drawnScale(), 1);
    EXPECT_EQ(ring.model().scale, 1);
}

} // namespace
} // namespace qvn
