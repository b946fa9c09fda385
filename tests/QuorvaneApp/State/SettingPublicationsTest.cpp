// Every setting publishes the configuration once when it changes it and not
// at all when the configuration already holds the value: each publication
// redraws every view bound to the configuration.

#include "AppStateFixture.hpp"

#include <functional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using SettingsPublication = testing::AppStateFixture;

struct SettingCall {
    std::string name;
    std::function<void(SessionControl&)> call;
    // Publications of the first call; a second call always makes none.
    int firstPublications = 1;
};

BackpackSettings enabledBackpack() {
    BackpackSettings settings;
    settings.enabled = true;
    return settings;
}

// In order on one session: the grace rows need force sleep off, then on.
const std::vector<SettingCall>& settingCalls() {
    static const std::vector<SettingCall> calls{
        {"keepDisplayAwake", [](SessionControl& s) { s.setKeepDisplayAwake(false); }},
        {"batteryProtect", [](SessionControl& s) { s.setBatteryProtect(false); }},
        {"sleepGrace refused without force sleep", [](SessionControl& s) { s.setSleepGrace(true); }, 0},
        {"forceSleep", [](SessionControl& s) { s.setForceSleep(true); }},
        {"sleepGrace", [](SessionControl& s) { s.setSleepGrace(true); }},
        {"batteryNotify", [](SessionControl& s) { s.setBatteryNotify(false); }},
        {"lowMotionInLowPower", [](SessionControl& s) { s.setLowMotionInLowPower(false); }},
        {"thermalGuard", [](SessionControl& s) { s.setThermalGuard(false); }},
        {"agentNativeRules", [](SessionControl& s) { s.setAgentNativeRules(true); }},
        {"restoreWindow", [](SessionControl& s) { s.setRestoreWindow(false); }},
        {"pinWindow", [](SessionControl& s) { s.setPinWindow(true); }},
        {"frostEffect", [](SessionControl& s) { s.setFrostEffect(FrostEffect::glass); }},
        {"frostOverlay", [](SessionControl& s) { s.setFrostOverlay(false); }},
        {"frostVisibility", [](SessionControl& s) { s.setFrostVisibility(FrostVisibility::frontmost); }},
        {"frostAnimation", [](SessionControl& s) { s.setFrostAnimation(FrostAnimation::fade); }},
        {"setupCompleted", [](SessionControl& s) { s.setSetupCompleted(true); }},
        {"language", [](SessionControl& s) { s.setLanguage(AppLanguage::chinese); }},
        {"uiStyle", [](SessionControl& s) { s.setUIWritingStyle(UIWritingStyle::technical); }},
        {"appIconVariant", [](SessionControl& s) { s.setAppIconVariant(AppIconVariant::light); }},
        {"backpack", [](SessionControl& s) { s.setBackpack(enabledBackpack()); }},
        {"windowBounds", [](SessionControl& s) { s.setWindowBounds(WindowBounds{10, 20, 800, 600}); }},
        // 2 and 100 are dropped, so the second list stores what the first did.
        {"batteryWarnPercents", [](SessionControl& s) { s.setBatteryWarnPercents({50, 20, 2, 100}); }},
        {"tour", [](SessionControl& s) { s.markTourSeen(); }},
    };
    return calls;
}

TEST_F(SettingsPublication, OncePerChangeAndNeverForTheSameValue) {
    writeConfig({{"setupCompleted", false}, {"forceSleep", false}, {"sleepGrace", false}, {"tourSeenVersion", ""}});
    SessionControl& session = makeSession();
    int publications = 0;
    const Subscription counting = session.config().subscribe([&](const AppConfig&) { ++publications; });
    for (const SettingCall& setting : settingCalls()) {
        SCOPED_TRACE(setting.name);
        publications = 0;
        setting.call(session);
        EXPECT_EQ(publications, setting.firstPublications);
        publications = 0;
        setting.call(session);
        EXPECT_EQ(publications, 0);
    }
}

TEST_F(SettingsPublication, TogglingALevelPublishesEachChangeOnce) {
    SessionControl& session = makeSession();
    int publications = 0;
    const Subscription counting = session.config().subscribe([&](const AppConfig&) { ++publications; });
    session.toggleBatteryWarnPercent(20);
    session.toggleBatteryWarnPercent(20);
    EXPECT_EQ(publications, 2);
    // 100 is dropped by the store, so the toggle changes nothing.
    session.toggleBatteryWarnPercent(100);
    EXPECT_EQ(publications, 2);
    EXPECT_EQ(session.config().value().batteryWarnPercents, std::vector<std::int64_t>{3});
}

} // namespace
} // namespace qvn
