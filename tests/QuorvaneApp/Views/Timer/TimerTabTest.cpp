// The Timer tab on Qt's offscreen platform over the session and Backpack
// parts (and those under them), with the
// configuration read back from config.json and sessions sent to the real
// helper (or a scripted one) on a private socket.

#include "QuorvaneApp/Views/Timer/TimerTab.hpp"

#include "QuorvaneApp/State/Timer/TimerSessionCard.hpp"
#include "QuorvaneApp/Views/Kit/BannerView.hpp"
#include "QuorvaneApp/Views/Kit/ChoiceChip.hpp"
#include "QuorvaneApp/Views/Kit/ConfirmDialog.hpp"
#include "QuorvaneApp/Views/Kit/KitRoot.hpp"
#include "QuorvaneApp/Views/Kit/SwitchToggle.hpp"
#include "QuorvaneApp/Views/Kit/Translation.hpp"
#include "QuorvaneApp/Views/Timer/CountdownRing.hpp"
#include "QVNCore/KeepAwake/HelperClient.hpp"
#include "QVNCore/Support/Json.hpp"
#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"
#include "support/PrivateHelper.hpp"
#include "support/ScriptedHelper.hpp"
#include "support/TextFile.hpp"
#include "Views/ViewFixture.hpp"

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTranslator>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <memory>
#include <string>

namespace qvn {
namespace {

class TimerTabTest : public testing::ViewFixture {
protected:
    // Starts over on parts that see these variables.
    void remakeParts(std::map<std::string, std::string> variables) {
        // The tab refers to the old parts and must go before them. The next call of parts() then
        // makes new ones, and their variables are set before a new tab reads them.
        tab.reset();
        dropParts();
        parts().environment.variables = testing::fixedVariables(std::move(variables));
    }
    // Lies in the test's own home, so no two tests share a helper.
    std::filesystem::path socket() const { return home() / "helper.sock"; }
    void TearDown() override {
        tab.reset();
        ViewFixture::TearDown();
    }
    TimerTab& show() {
        // Without a parent widget the tab belongs to the unique_ptr alone, and resetting that
        // destroys it.
        tab = std::make_unique<TimerTab>(parts().session(), parts().backpack(), nullptr);
        tab->resize(720, 1400);
        tab->show();
        settle();
        return *tab;
    }
    template <class Widget>
    Widget* find(const QString& name) const {
        return ViewFixture::find<Widget>(*tab, name);
    }
    bool sessionControlsEnabled() const {
        // Together with its counterpart below this has three outcomes: if some controls are
        // enabled and some are not, both answer false. Neither is therefore the plain opposite of
        // the other.
        return std::ranges::all_of(kSessionControls, [&](const char* name) { return find<QAbstractButton>(name)->isEnabled(); });
    }
    bool sessionControlsDisabled() const {
        return std::ranges::none_of(kSessionControls, [&](const char* name) { return find<QAbstractButton>(name)->isEnabled(); });
    }
    // The key is in the busy set while a session is being started or ended.
    bool sessionBusy() { return parts().session().context().busy().contains("session"); }
    // Runs the executor, waiting for real for the helper, until the test's
    // condition holds; then lets the tab rebuild.
    template <class Condition>
    bool waitFor(Condition condition) {
        // The limit is 20 seconds. The tab settles even when the condition did not hold, and the
        // result tells the caller which case it was.
        const bool held = executor.runUntil(condition, std::chrono::seconds(20));
        settle();
        return held;
    }
    // Banners of other tones may be on the screen, so the tone decides which one counts; null
    // means that no error is shown.
    const BannerView* errorBanner() const {
        for (QWidget* widget : tab->findChildren<QWidget*>()) {
            const auto* banner = dynamic_cast<const BannerView*>(widget);
            if (banner && banner->tone() == Tone::error) return banner;
        }
        return nullptr;
    }
    // The whole text must match, not just a part of it.
    bool shows(const QString& text) const {
        return std::ranges::any_of(tab->findChildren<QLabel*>(), [&](const QLabel* label) { return label->text() == text; });
    }
    void refreshHelperStatus() {
        // The task is spawned and then waited for, so that both the helper's answer and the tab's
        // reaction to it are in place on return.
        const auto reading = spawn(executor, parts().session().refreshHelperStatus());
        ASSERT_TRUE(waitFor([&] { return reading.isDone(); }));
    }

    // The accessible names of the start choices, which are enabled and disabled together.
    static constexpr const char* kSessionControls[] = {"30 minutes", "1 hour", "2 hours", "4 hours", "Forever"};
    // Ends with a settle, so the tab has already rebuilt when it returns. A test that needs the
    // moment before that must click the button itself.
    void click(const QString& name) {
        QAbstractButton* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        settle();
    }
    // Read from the disk at each call, so a value that changed only in memory would not pass.
    nlohmann::json saved() const {
        std::ifstream file(configDir() / "config.json");
        return nlohmann::json::parse(file);
    }
    QString backpackLine() const {
        const auto* label = tab->findChild<QLabel*>(QStringLiteral("backpackStatus"));
        return label ? label->text() : QString();
    }

    std::unique_ptr<TimerTab> tab;
};

TEST_F(TimerTabTest, ReminderChipsToggleTheStoredPercents) {
    show();
    click("Notify at 10 percent");
    // The list already held 3, and the new value is stored in ascending order.
    EXPECT_EQ(saved()["batteryWarnPercents"], nlohmann::json({3, 10}));
    click("Notify at 3 percent");
    EXPECT_EQ(saved()["batteryWarnPercents"], nlohmann::json({10}));
    click("Notify at 10 percent");
    // Removing the last percent leaves an empty list in the file, and none of the chips springs
    // back to selected.
    EXPECT_EQ(saved()["batteryWarnPercents"], nlohmann::json::array());
    for (const char* name : {"Notify at 10 percent", "Notify at 5 percent", "Notify at 3 percent"}) {
        EXPECT_FALSE(find<ChoiceChip>(name)->selected()) << name;
    }

    click("Notify at 5 percent");
    click("Low-battery notifications");
    // Turning the notifications off takes the chips away but keeps the choice for the next time
    // they are turned on.
    EXPECT_EQ(find<ChoiceChip>("Notify at 5 percent"), nullptr) << "the row hides";
    EXPECT_EQ(saved()["batteryWarnPercents"], nlohmann::json({5})) << "and the list stays";
}

// Grace depends on force sleep: turning that off also clears and disables grace, and turning it on
// again does not bring grace back.
TEST_F(TimerTabTest, ForceSleepOffTakesGraceWithIt) {
    // Force sleep is set before the tab is built, so its switch starts on and the first click
    // turns it off.
    parts().session().setForceSleep(true);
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
    // The status line has nothing to report until a first sample is in, so the test waits for that
    // before it reads the line.
    ASSERT_TRUE(executor.runUntil([&] { return parts().backpack().backpackStatus().value().hasSample; },
                                  std::chrono::seconds(20)));
    settle();
    EXPECT_FALSE(backpackLine().isEmpty());
    EXPECT_NE(backpackLine(), QStringLiteral("Starting…")) << "the immediate tick sampled";

    // Turning automatic pausing on asks first, while turning it off does not. The switch follows
    // the stored value, so it stays off until the question is confirmed.
    click("Pause apps automatically");
    ASSERT_NE(tab->autoPauseQuestion(), nullptr);
    EXPECT_TRUE(tab->confirmAutoPause());
    EXPECT_FALSE(find<SwitchToggle>("Pause apps automatically")->value()) << "off while asked";
    tab->autoPauseQuestion()->cancelButton()->click();
    settle();
    EXPECT_FALSE(tab->confirmAutoPause());
    // A cancelled question must leave the file as it was, as well as the switch.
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

// The pulse belongs to the start of a session. Ticks that only lower the remaining time must not
// set it off, and neither must a tab that opens in the middle of a session.
TEST_F(TimerTabTest, RingAnimatesOnlyWhenTheKindChanges) {
    parts().session().handleSessionChange({SessionKind::timed, 3600, 3600});
    show();
    CountdownRing& ring = tab->ring();
    EXPECT_FALSE(ring.animating()) << "a ring first shown during a session does not pulse";
    // Ten ticks, from 3599 down to 3590 seconds left; the last one reads as 59:50 in the title.
    for (int left = 3599; left > 3589; --left) {
        parts().session().handleSessionChange({SessionKind::timed, left, 3600});
        EXPECT_FALSE(ring.animating()) << left;
    }
    EXPECT_EQ(tab->statusTitle().text(), QStringLiteral("Awake 59:50"));

    parts().session().handleSessionChange({SessionKind::idle, 0, 0});
    settle();
    // Going from idle to timed changes the kind, so this is the step that pulses.
    parts().session().handleSessionChange({SessionKind::timed, 1800, 1800});
    EXPECT_TRUE(ring.animating());
    EXPECT_EQ(ring.haloProgress(), 0) << "the pulse starts on the ring";

    parts().session().handleSessionChange({SessionKind::idle, 0, 0});
    // With low motion the same change from idle to timed must leave the ring at its full, still
    // size at once.
    setKitEnvironment(*tab, KitEnvironment{.lowMotion = true});
    parts().session().handleSessionChange({SessionKind::timed, 1800, 1800});
    EXPECT_EQ(ring.drawnScale(), 1);
    EXPECT_EQ(ring.model().scale, 1);
}

TEST_F(TimerTabTest, OneHourDisablesSleepUntilTheCancelLink) {
    // The helper must be listening before the click, since the start of the session is sent to it
    // straight away.
    const testing::PrivateHelper helper(*this, socket());
    show();
    click("1 hour");
    // The session can become active before the request has finished, so both conditions are needed
    // before the results are read.
    ASSERT_TRUE(waitFor([&] { return parts().session().snapshot().value().isActive() && !sessionBusy(); }));
    const SessionSnapshot snapshot = parts().session().snapshot().value();
    EXPECT_EQ(snapshot.kind, SessionKind::timed);
    EXPECT_EQ(snapshot.totalDuration, 3600);
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");
    // The running choice is marked by a label inside its button, and the other buttons have none.
    EXPECT_FALSE(find<QAbstractButton>("1 hour")->findChildren<QLabel*>().isEmpty()) << "marked";
    EXPECT_TRUE(find<QAbstractButton>("2 hours")->findChildren<QLabel*>().isEmpty());

    click("Cancel timer and restore sleep");
    ASSERT_TRUE(waitFor([&] { return !parts().session().snapshot().value().isActive() && !sessionBusy(); }));
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    // The link exists only while there is a session to cancel.
    EXPECT_EQ(find<QAbstractButton>("Cancel timer and restore sleep"), nullptr);
}

TEST_F(TimerTabTest, SessionControlsWaitForASlowStart) {
    const testing::PrivateHelper helper(*this, socket());
    show();
    platform::StandInState(platform::platformRoot(), "pmset").update([](nlohmann::json& pmset) {
        pmset["knobs"]["delaySeconds"] = 1;
    });
    click("2 hours");
    // The click has returned and the tab has settled, yet the session is still busy, so the
    // controls are checked in the middle of the start.
    ASSERT_TRUE(sessionBusy()) << "the start waits for pmset";
    EXPECT_TRUE(sessionControlsDisabled());

    ASSERT_TRUE(waitFor([&] { return !sessionBusy(); }));
    EXPECT_TRUE(sessionControlsEnabled());
    EXPECT_EQ(parts().session().snapshot().value().totalDuration, 7200);
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");
}

TEST_F(TimerTabTest, TwoQuickClicksSendOneDisable) {
    // Answers with fixed replies and keeps a list of the requests it received, which is what the
    // count below needs.
    const testing::ScriptedHelper helper(socket(), {{"DISABLE", "OK"}, {"STATUS", "1"}, {"LOWPOWER_STATUS", "0"}});
    show();
    QAbstractButton* twoHours = find<QAbstractButton>("2 hours");
    ASSERT_NE(twoHours, nullptr);
    // Clicked directly and not through click(), which would let the tab rebuild and disable the
    // button between the two.
    twoHours->click();
    twoHours->click(); // before the tab rebuilds
    ASSERT_TRUE(waitFor([&] { return parts().session().snapshot().value().isActive() && !sessionBusy(); }));
    const auto requests = helper.requests();
    // The second click finds the session busy and must not send another request.
    EXPECT_EQ(std::ranges::count(requests, std::string("DISABLE")), 1);
}

// With no helper on the socket the start must fail cleanly: no session, and controls that can be
// used again. The banner comes from reading the helper's status and goes when a later reading
// succeeds.
TEST_F(TimerTabTest, StoppedHelperFailsTheStartAndShowsTheBannerUntilItAnswers) {
    show();
    click("1 hour");
    ASSERT_TRUE(waitFor([&] { return !sessionBusy(); }));
    EXPECT_FALSE(parts().session().snapshot().value().isActive());
    EXPECT_TRUE(sessionControlsEnabled());

    refreshHelperStatus();
    const auto error = parts().session().helperError().value();
    ASSERT_TRUE(error.has_value());
    const BannerView* banner = errorBanner();
    ASSERT_NE(banner, nullptr);
    // The banner may put words of its own around the error, so the test asks only that the error
    // text is in it.
    EXPECT_TRUE(banner->textLabel().text().contains(QString::fromStdString(*error))) << banner->textLabel().text().toStdString();

    // Started on the same socket path that had no listener before, so the next reading gets an
    // answer.
    const testing::PrivateHelper helper(*this, socket());
    refreshHelperStatus();
    EXPECT_EQ(errorBanner(), nullptr);
}

TEST_F(TimerTabTest, LowMotionVariableShowsTheNote) {
    const QString note = QStringLiteral("Low Motion is active — glass blur and spring animations are off.");
    show();
    // The tab is first shown without the variable, which proves that the note comes from the
    // variable and is not always there.
    EXPECT_FALSE(shows(note));
    // The variable belongs to the parts' environment, so new parts and a new tab are needed for it
    // to take effect.
    remakeParts({{"QVN_LOW_MOTION", "1"}});
    show();
    EXPECT_TRUE(shows(note));
}

// The Chinese banner quotes the English error and ends it with its own full
// stop only.
TEST(TimerHelperBanner, TheChineseBannerEndsTheHelpersErrorOnce) {
    QTranslator chinese;
    ASSERT_TRUE(loadTranslation(chinese, AppLanguage::chinese));
    // Has to be in place before uiString runs, since the text is translated at that call.
    QCoreApplication::installTranslator(&chinese);
    EXPECT_EQ(uiString(*helperBanner(HelperError::timeout().what())),
              QStringLiteral("无法连接助手：Quorvane helper timed out。在安装或修复之前，更改睡眠设置都会失败。"));
    // Installed for the whole application, so it is taken out again to leave other tests in
    // English.
    QCoreApplication::removeTranslator(&chinese);
}

} // namespace
} // namespace qvn
