// Every setting publishes the configuration once when it changes it and not
// at all when the configuration already holds the value: each publication
// redraws every view bound to the configuration. Counted on the session
// part's setters, and through the ways a user changes a setting: config.set
// over the control socket, the Settings tab and the Workload settings.

#include "AppStateFixture.hpp"
#include "Control/ControlFixture.hpp"

#include "QuorvaneApp/State/Settings/SettingsTabModel.hpp"
#include "QuorvaneApp/State/Workload/WorkloadSettingsAction.hpp"
#include "QuorvaneApp/State/Workload/WorkloadSettingsParts.hpp"

#include <functional>
#include <optional>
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

class UserSettingPublications : public testing::ControlFixture {
protected:
    void SetUp() override {
        // With the lid open Backpack Mode never acts on this machine's apps.
        lidState = std::make_shared<FixedLidState>(false);
        ControlFixture::SetUp();
    }

    std::function<void()> configSet(const std::string& key, const nlohmann::json& value) {
        return [this, key, value] {
            const nlohmann::json reply = ask("config.set", {{"key", key}, {"value", value}});
            EXPECT_EQ(reply.value("ok", false), true) << reply.dump();
        };
    }
};

// In order on one state from the defaults: the grace needs force sleep on,
// the effect comes back after the overlay went off, and agent-native rules
// go on and off through each of their switches.
TEST_F(UserSettingPublications, EachChangeOnceAndNoneForTheSameValue) {
    AppState& app = state();
    SettingsTabModel settingsTab(app.session(), app.workload(), app.leases(), app.nuclear(), app.dashboard());
    AppWorkloadSettingsParts workloadParts(app.session(), app.backpack(), app.workload(), app.leases());
    WorkloadSettings::ViewState workloadView;
    const auto workloadPanel = [&](WorkloadSettings::Action action) {
        return [&, action] { WorkloadSettings::perform(action, workloadParts, workloadView); };
    };
    const struct {
        std::string name;
        std::function<void()> change;
    } changes[] = {
        {"keepDisplayAwake", configSet("keepDisplayAwake", false)},
        {"batteryProtect", configSet("batteryProtect", false)},
        {"batteryNotify", configSet("batteryNotify", false)},
        {"lowMotionInLowPower", configSet("lowMotionInLowPower", false)},
        {"forceSleep", configSet("forceSleep", true)},
        {"sleepGrace", configSet("sleepGrace", true)},
        {"thermalGuard", configSet("thermalGuard", false)},
        {"restoreWindow", configSet("restoreWindow", false)},
        {"agentNativeRules on", configSet("agentNativeRules", true)},
        {"agentNativeRules off", configSet("agentNativeRules", false)},
        {"language", configSet("language", "zh-Hans")},
        {"uiStyle", configSet("uiStyle", "technical")},
        {"appIconVariant", configSet("appIconVariant", "light")},
        // Completes the setup and marks the tour seen.
        {"setupCompleted", configSet("setupCompleted", true)},
        {"backpack", configSet("backpack", {{"intensity", "aggressive"}})},
        {"backpackEnabled", configSet("backpackEnabled", true)},
        {"pinned", configSet("pinned", true)},
        {"frostOverlay", configSet("frostOverlay", false)},
        {"frostEffect", configSet("frostEffect", "glass")},
        {"frostVisibility", configSet("frostVisibility", "frontmost")},
        {"frostAnimation", configSet("frostAnimation", "fade")},
        {"batteryWarnPercents", configSet("batteryWarnPercents", {50, 20})},
        {"Settings tab: agent rules on", [&] { settingsTab.switchAgentRules(true); }},
        {"Settings tab: agent rules off", [&] { settingsTab.turnAgentRulesOff(); }},
        {"Workload settings: agent rules on", workloadPanel(WorkloadSettings::Act::SetAgentNativeRules{true})},
        {"Workload settings: agent rules off", workloadPanel(WorkloadSettings::Act::TurnAgentRulesOff{})},
        {"Workload settings: thermal guard", workloadPanel(WorkloadSettings::Act::SetThermalGuard{true})},
        {"Workload settings: effect", workloadPanel(WorkloadSettings::Act::ChooseEffect{FrostEffect::edge})},
        {"Workload settings: visibility",
         workloadPanel(WorkloadSettings::Act::ChooseVisibility{FrostVisibility::always})},
        {"Workload settings: animation", workloadPanel(WorkloadSettings::Act::ChooseAnimation{FrostAnimation::none})},
    };
    int publications = 0;
    const Subscription counting = app.session().config().subscribe([&](const AppConfig&) { ++publications; });
    const auto publicationsOf = [&](const std::function<void()>& change) {
        publications = 0;
        change();
        finishAll();
        return publications;
    };
    for (const auto& setting : changes) {
        SCOPED_TRACE(setting.name);
        EXPECT_EQ(publicationsOf(setting.change), 1);
        EXPECT_EQ(publicationsOf(setting.change), 0) << "the same value again";
    }
}

} // namespace
} // namespace qvn
