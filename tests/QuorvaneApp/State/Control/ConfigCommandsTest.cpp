// config.set over the socket against the real state: each key's value in
// the reply and in config.json, refusals that leave the file byte for byte
// as it was, and the work that runs only after the reply.

#include "ControlFixture.hpp"

#include "QuorvaneApp/State/Control/ConfigCommands.hpp"
#include "QuorvaneApp/State/LanguagePreference.hpp"
#include "QuorvaneApp/State/LaunchLanguage.hpp"
#include "QVNCore/KeepAwake/MacStatus.hpp"
#include "QVNCore/Support/FileReading.hpp"

#include <gtest/gtest.h>

#include <coroutine>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

// Wraps config.set in helpers so that each test can state the reply and the file together. A
// refusal is checked against the raw bytes of config.json, an accepted value against the parsed
// file.
class ConfigCommandsTest : public testing::ControlFixture {
protected:
    void SetUp() override {
        // With the lid open Backpack Mode never acts on this machine's apps.
        lidState = std::make_shared<FixedLidState>(false);
        // The state is built inside ControlFixture::SetUp, so the lid has to be in place before
        // this call.
        ControlFixture::SetUp();
    }

    // Gives nothing when the file does not exist, so a refused request that creates config.json
    // shows up as a change just as an edited one does.
    std::optional<std::string> configBytes() const {
        const std::filesystem::path file = configDir() / "config.json";
        if (!std::filesystem::exists(file)) return std::nullopt;
        return readWholeFile(file);
    }

    json set(const std::string& key, const json& value) { return ask("config.set", {{"key", key}, {"value", value}}); }

    // A refused value: its error, with config.json left as it was.
    json refused(const std::string& key, const json& value) {
        const auto before = configBytes();
        const json reply = set(key, value);
        // The fallback is true, so a reply without an "ok" member counts as a failure here and not
        // as a refusal.
        EXPECT_EQ(reply.value("ok", true), false) << reply.dump();
        EXPECT_EQ(configBytes(), before);
        return reply.value("error", json());
    }

    // at() throws when the pointer leads nowhere, so a setting that was never written fails the
    // test and cannot pass as null.
    json savedAt(const std::string& pointer) const { return savedConfig().at(json::json_pointer(pointer)); }
};

json badRequest(const std::string& message) { return {{"code", "bad_request"}, {"message", message}}; }

TEST_F(ConfigCommandsTest, EveryKeyStoresWhatItAcceptsAndRefusesTheRestUnchanged) {
    // The request and the file need not agree, which is why pointer and stored are separate.
    // "pinned" is kept under /pinWindow, frostOverlay false becomes the text "off" under
    // /frostEffect, the number 0 for batteryNotify is stored as false, and the percents 50 and 7.9
    // are stored as 7 and 50.
    struct Case {
        std::string key;
        json accepted;
        std::string pointer; // where config.json keeps it
        json stored;
        json refusedValue;
        json error;
    };
    // The cases share one state and one file, so each starts from what the earlier ones stored,
    // and their order matters. sleepGrace, for example, is set to false before forceSleep goes on,
    // and frostEffect replaces the "off" that frostOverlay has just written. In the braces, a list
    // of pairs that start with a string becomes a JSON object, while {50, 7.9} becomes an array.
    const std::vector<Case> cases = {
        {"keepDisplayAwake", false, "/keepDisplayAwake", false, "yes", badRequest("keepDisplayAwake must be a boolean.")},
        {"batteryProtect", false, "/batteryProtect", false, nullptr, badRequest("batteryProtect must be a boolean.")},
        {"batteryNotify", 0, "/batteryNotify", false, json::array(), badRequest("batteryNotify must be a boolean.")},
        {"lowMotionInLowPower", false, "/lowMotionInLowPower", false, "false",
         badRequest("lowMotionInLowPower must be a boolean.")},
        {"sleepGrace", false, "/sleepGrace", false, "x", badRequest("sleepGrace must be a boolean.")},
        {"forceSleep", true, "/forceSleep", true, json::object(), badRequest("forceSleep must be a boolean.")},
        {"thermalGuard", false, "/thermalGuard", false, "on", badRequest("thermalGuard must be a boolean.")},
        {"restoreWindow", false, "/restoreWindow", false, nullptr, badRequest("restoreWindow must be a boolean.")},
        {"agentNativeRules", true, "/agentNativeRules", true, "1", badRequest("agentNativeRules must be a boolean.")},
        {"language", "en", "/language", "en", "EN", badRequest("Unknown language.")},
        {"uiStyle", "technical", "/uiStyle", "technical", "Technical", badRequest("Unknown uiStyle.")},
        {"appIconVariant", "light", "/appIconVariant", "light", 1,
         badRequest("appIconVariant must be a non-empty string.")},
        {"setupCompleted", true, "/setupCompleted", true, "true", badRequest("setupCompleted must be a boolean.")},
        {"backpack", {{"intensity", "aggressive"}}, "/backpack/intensity", "aggressive", json::array(),
         badRequest("backpack needs an object of BackpackSettings fields.")},
        {"backpackEnabled", true, "/backpack/enabled", true, nullptr, badRequest("backpackEnabled must be a boolean.")},
        {"pinned", true, "/pinWindow", true, "yes", badRequest("pinned must be a boolean.")},
        {"frostOverlay", false, "/frostEffect", "off", json::object(), badRequest("frostOverlay must be a boolean.")},
        {"frostEffect", "glass", "/frostEffect", "glass", "Glass", badRequest("Unknown frostEffect.")},
        {"frostVisibility", "frontmost", "/frostVisibility", "frontmost", " ",
         badRequest("frostVisibility must be a non-empty string.")},
        {"frostAnimation", "fade", "/frostAnimation", "fade", "melting", badRequest("Unknown frostAnimation.")},
        {"batteryWarnPercents", {50, 7.9}, "/batteryWarnPercents", {7, 50}, "10",
         badRequest("batteryWarnPercents must be an array.")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.key);
        // The refused value goes first, so the checks on the file further down see what the
        // accepted request left behind.
        EXPECT_EQ(refused(test.key, test.refusedValue), test.error);
        const json reply = set(test.key, test.accepted);
        // Has to be fatal: operator[] on a const json requires the member to exist, and a failed
        // request may carry no "result". It also ends the loop, so the keys after a failing one
        // are not tried.
        ASSERT_EQ(reply.value("ok", false), true) << reply.dump();
        const json& result = reply["result"];
        // The reply's configuration and the file are compared separately, since a value could
        // reach one without the other.
        EXPECT_EQ(result["config"].at(json::json_pointer(test.pointer)), test.stored);
        EXPECT_EQ(savedAt(test.pointer), test.stored);
        EXPECT_EQ(result["session"]["kind"], "idle");
        EXPECT_EQ(result["warning"], nullptr);
    }
}

TEST_F(ConfigCommandsTest, TheRequestNeedsAStringKeyAValueAndAKnownKey) {
    struct Case {
        json args;
        json error;
    };
    // A missing value and a null value are told apart: without "value" the request itself is
    // refused, while null gets as far as the key's own check and fails there as not a boolean. The
    // last case shows that key names are case-sensitive, with "Language" unknown although
    // "language" exists.
    const std::vector<Case> cases = {
        {json::object(), badRequest("config.set needs key and value.")},
        {{{"key", 1}, {"value", true}}, badRequest("config.set needs key and value.")},
        {{{"key", "pinned"}}, badRequest("config.set needs value.")},
        {{{"key", "pinned"}, {"value", nullptr}}, badRequest("pinned must be a boolean.")},
        {{{"key", "Language"}, {"value", "en"}},
         {{"code", "unknown_key"}, {"message", "Unknown config key: Language"}}},
    };
    // Read once before the loop and compared once after it, which covers all the refusals
    // together.
    const auto before = configBytes();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.args.dump());
        EXPECT_EQ(error("config.set", test.args), test.error);
    }
    EXPECT_EQ(configBytes(), before);
}

TEST_F(ConfigCommandsTest, SleepGraceTrueWaitsForForceSleep) {
    // This refusal has a code of its own, "dependency", because the value is valid and only the
    // order of the two settings is wrong.
    EXPECT_EQ(refused("sleepGrace", true),
              (json{{"code", "dependency"}, {"message", "Enable forceSleep before sleepGrace."}}));
    // Turning sleepGrace off needs no forceSleep, so false is accepted while true is still
    // refused.
    EXPECT_EQ(result("config.set", {{"key", "sleepGrace"}, {"value", false}})["config"]["sleepGrace"], false);
    result("config.set", {{"key", "forceSleep"}, {"value", true}});
    EXPECT_EQ(result("config.set", {{"key", "sleepGrace"}, {"value", true}})["config"]["sleepGrace"], true);
    EXPECT_EQ(savedAt("/sleepGrace"), true);
}

TEST_F(ConfigCommandsTest, LanguageIsKeptForTheNextLaunch) {
    result("config.set", {{"key", "language"}, {"value", "zh-Hans"}});
    EXPECT_EQ(savedAt("/language"), "zh-Hans");
    const auto stored = appUserDefaults().stringList(std::string(kAppleLanguagesKey));
    // Also guards the dereference below, as stringList may give nothing.
    ASSERT_EQ(stored, (std::vector<std::string>{"zh-Hans"}));
    // The stored zh-Hans decides the language although the other list passed in asks for en-US.
    EXPECT_EQ(launchLanguage(*stored, {"en-US"}), AppLanguage::chinese);
}

TEST_F(ConfigCommandsTest, BackpackObjectsStartFromTheDefaultsAndBackpackEnabledKeepsTheRest) {
    const json custom = {{"intensity", "aggressive"}, {"freezeApps", true}, {"whitelist", {"com.example.keep"}}};
    // Puts non-default fields in the file, so that the next request can show whether they survive.
    result("config.set", {{"key", "backpack"}, {"value", custom}});

    BackpackSettings enabledDefaults;
    enabledDefaults.enabled = true;
    result("config.set", {{"key", "backpack"}, {"value", {{"enabled", true}, {"unknown", 1}}}});
    // Only enabled was sent, so intensity, freezeApps and whitelist are back at their defaults and
    // not at the custom values, and the unknown field is dropped without an error.
    EXPECT_EQ(savedAt("/backpack"), json(enabledDefaults));

    // One field of the wrong type refuses the whole object, and the message names that field.
    EXPECT_EQ(refused("backpack", {{"enabled", "yes"}}), badRequest("backpack: \"enabled\" is not a Boolean"));

    // Stores the custom fields again, because the request before last reset them and
    // backpackEnabled needs something other than defaults to preserve.
    result("config.set", {{"key", "backpack"}, {"value", custom}});
    // Taken from the file and changed in one member, so any other field that backpackEnabled
    // touched would make the comparison fail.
    json expected = savedAt("/backpack");
    expected["enabled"] = true;
    result("config.set", {{"key", "backpackEnabled"}, {"value", true}});
    EXPECT_EQ(savedAt("/backpack"), expected);
}

TEST_F(ConfigCommandsTest, BatteryWarnPercentsTakesWholeNumbersFromThreeToNinetyNine) {
    // The text, the boolean, 150 and both huge values are dropped, the two tens become one and the
    // rest is sorted, which leaves 10 and 20. The values of 1e300 are there because converting a
    // double that does not fit an integer type is undefined in C++, so the range has to be checked
    // before the conversion.
    result("config.set", {{"key", "batteryWarnPercents"}, {"value", {20, "x", 10, 10, 150, 1e300, -1e300, true}}});
    EXPECT_EQ(savedAt("/batteryWarnPercents"), json({10, 20}));
}

TEST_F(ConfigCommandsTest, SetupCompletedClosesTheSetupSheetAndMarksTheTourSeen) {
    // Opens the sheet first, so that finding it hidden afterwards is the work of the request.
    state().dashboard().showSetup();
    result("config.set", {{"key", "setupCompleted"}, {"value", true}});
    EXPECT_FALSE(state().dashboard().setupVisible().value());
    EXPECT_EQ(savedAt("/tourSeenVersion"), std::string(Onboarding::currentTourVersion));
}

// Driven by hand rather than over the socket, so nothing else runs between
// the handler's end and the check.
TEST_F(ConfigCommandsTest, TheThermalGuardStepsOnlyAfterTheReply) {
    // Set before the handler runs, so a step taken too early would already move the guard from
    // nominal to fair.
    thermal->level = ThermalLevel::fair;
    auto awaiter = configCommands(state().shared_from_this())
                       .at("config.set")({{"key", "thermalGuard"}, {"value", false}})
                       .operator co_await();
    // A false return means the handler ran to its end within this call, so its result is ready for
    // await_resume. The no-op coroutine stands in for the caller that would otherwise be resumed.
    ASSERT_FALSE(awaiter.await_suspend(std::noop_coroutine())) << "the handler suspended";
    EXPECT_EQ(awaiter.await_resume()["config"]["thermalGuard"], false);
    EXPECT_EQ(state().backpack().thermalGuard().level(), ThermalLevel::nominal);
    // Runs the work the handler left queued. The level then follows the reading to fair even
    // though the setting has just been switched off.
    finishAll();
    EXPECT_EQ(state().backpack().thermalGuard().level(), ThermalLevel::fair);
}

} // namespace
} // namespace qvn
