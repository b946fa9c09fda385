// session.start, session.stop and helper.install on the real AppState, with
// the real qvn-helper switching the root's pmset.

#include "ControlFixture.hpp"

#include "platform/PowerAssertions.hpp"
#include "support/ScriptedHelper.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

// Starts and stops sessions through the socket and compares three views of the outcome: the reply,
// the app's own state, and the sleep setting that the helper switches. A test that needs a working
// helper calls startHelper() first; the others rely on its absence or put a scripted one in its
// place. A helper or save failure does not fail the request: the reply stays ok and carries a
// warning, and the banner may show the same text. Sessions are stopped between steps where the
// next one must begin from idle.
class SessionCommandsTest : public testing::ControlFixture {
protected:
    // Whether this process holds the assertion that keeps the display on.
    static bool holdsDisplayAwake() {
        // The list covers other processes as well, so the owner's pid is compared too: another
        // program may be keeping the display on.
        const auto assertions = platform::listPowerAssertions();
        return std::any_of(assertions.begin(), assertions.end(), [](const platform::PowerAssertionEntry& entry) {
            return entry.ownerPid == ::getpid() && entry.type == "PreventUserIdleDisplaySleep";
        });
    }
};

TEST_F(SessionCommandsTest, ABridgeStartsAndStopsATimedSessionAndHearsWhenSleepStaysOff) {
    startHelper();
    // Fixes the starting value, without which the "1" after the start would prove nothing.
    ASSERT_EQ(testing::pmsetSleepDisabled(), "0");

    // askFromProcess returns the whole reply with its ok field, whereas result() hands back the
    // inner result.
    const json started = askFromProcess({{"command", "session.start"}, {"args", {{"seconds", 1800}}}});
    ASSERT_EQ(started["ok"], true) << started.dump();
    EXPECT_EQ(started["result"]["session"]["kind"], "timed");
    EXPECT_EQ(started["result"]["session"]["total"], 1800);
    EXPECT_EQ(started["result"]["config"]["isAwake"], true);
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");

    const json stopped = askFromProcess({{"command", "session.stop"}});
    ASSERT_EQ(stopped["ok"], true) << stopped.dump();
    EXPECT_EQ(stopped["result"]["session"]["kind"], "idle");
    EXPECT_TRUE(stopped["result"]["warning"].is_null());
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");

    ASSERT_EQ(result("session.start", {{"seconds", 1800}})["session"]["kind"], "timed");
    // Taking the helper away in the middle of a session leaves nobody to switch sleep back on.
    stopHelper();
    const json unrestored = askFromProcess({{"command", "session.stop"}});
    ASSERT_EQ(unrestored["ok"], true) << unrestored.dump();
    // The session still ends as far as the app is concerned. Sleep stays disabled, as the last
    // check shows, so the warning is what tells the client.
    EXPECT_EQ(unrestored["result"]["session"]["kind"], "idle");
    const json warning = unrestored["result"]["warning"];
    ASSERT_TRUE(warning.is_string()) << unrestored.dump();
    EXPECT_TRUE(warning.get<std::string>().starts_with("Sleep was not restored: ")) << warning;
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1");
}

TEST_F(SessionCommandsTest, AStartTheHelperCannotServeSaysWhyInItsWarning) {
    // No helper has been started here, so the start cannot take effect: the reply is ok, but the
    // session stays idle.
    const json failed = askFromProcess({{"command", "session.start"}, {"args", {{"seconds", 1800}}}});
    ASSERT_EQ(failed["ok"], true) << failed.dump();
    EXPECT_EQ(failed["result"]["session"]["kind"], "idle");
    const json warning = failed["result"]["warning"];
    ASSERT_TRUE(warning.is_string()) << failed.dump();
    ASSERT_TRUE(state().context().banner().value());
    // The client gets the same words as the user of the app.
    EXPECT_EQ(warning, state().context().banner().value()->text);

    // The banner still shows; the next start's warning is its own.
    startHelper();
    const json started = result("session.start", {{"seconds", 1800}});
    EXPECT_EQ(started["session"]["kind"], "timed");
    EXPECT_TRUE(started["warning"].is_null()) << started.dump();
    EXPECT_TRUE(result("session.stop")["warning"].is_null());
}

// A helper that answers a failed start with a mebibyte, or its status with a
// NUL inside, reaches a bridge as a short text that shows every character.
TEST_F(SessionCommandsTest, AHelpersLongOrOddReplyIsReportedAsOneShortText) {
    // 1 << 20 is 1,048,576 letters. The status text needs its length of 7 spelled out, because a
    // plain literal would end at the NUL and lose " late".
    const testing::ScriptedHelper helper(socketPath(), {{"DISABLE", "ERR: " + std::string(1 << 20, 'e')},
                                                         {"STATUS", std::string("0\0 late", 7)},
                                                         {"LOWPOWER_STATUS", "0"}});
    const json started = result("session.start", {{"seconds", 1800}});
    EXPECT_EQ(started["session"]["kind"], "idle");
    const json warning = started["warning"];
    ASSERT_TRUE(warning.is_string()) << started.dump().substr(0, 400);
    EXPECT_LT(warning.get<std::string>().size(), 2000u);
    // The long reply is cut, not dropped: a run of its letters survives, followed by an ellipsis.
    EXPECT_NE(warning.get<std::string>().find(std::string(100, 'e') + "…"), std::string::npos) << warning;

    finish(state().session().refreshHelperStatus());
    // The NUL appears as the four visible characters \x00, and the text after it is kept.
    EXPECT_EQ(result("status")["helper"]["error"], "Unexpected helper response: 0\\x00 late");
}

// A failing save keeps the change in memory and says so: in each reply's
// warning, and in the banner once per spell of failures.
TEST_F(SessionCommandsTest, ASaveThatFailsIsReportedOncePerSpellAndInEveryWarning) {
    startHelper();
    const std::filesystem::path config = configDir() / "config.json";
    // A folder in the file's place fails every save, even for root.
    const auto blockSaves = [&] { std::filesystem::create_directories(config / "held"); };
    const auto isSaveWarning = [](const json& warning) {
        return warning.is_string() && warning.get<std::string>().starts_with("Settings could not be saved");
    };
    // The file has to go first, since a folder cannot be created where a file stands.
    std::filesystem::remove(config);
    blockSaves();

    const json started = result("session.start", {{"seconds", 1800}});
    EXPECT_EQ(started["session"]["kind"], "timed");
    EXPECT_EQ(started["config"]["isAwake"], true);
    EXPECT_TRUE(isSaveWarning(started["warning"])) << started.dump();
    ASSERT_TRUE(state().context().banner().value());
    EXPECT_EQ(state().context().banner().value()->text, started["warning"]);
    // The change holds in memory although nothing reached the disk.
    EXPECT_TRUE(state().session().config().value().isAwake);

    // The banner is cleared while saves still fail, so that the next failure can show it does not
    // bring the banner back.
    state().context().clearBanner();
    const json stopped = result("session.stop");
    EXPECT_TRUE(isSaveWarning(stopped["warning"])) << stopped.dump();
    EXPECT_FALSE(state().context().banner().value()) << "one banner per spell of failing saves";
    // A failing save does not keep the stop from restoring sleep.
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");

    // The folder is not empty, so remove_all is needed. The start that follows saves successfully,
    // and that success ends the spell of failures.
    std::filesystem::remove_all(config);
    EXPECT_TRUE(result("session.start", {{"seconds", 1800}})["warning"].is_null());
    EXPECT_EQ(savedConfig()["isAwake"], true);

    std::filesystem::remove(config);
    blockSaves();
    // This is the first failure after a good save, so the banner must return.
    EXPECT_TRUE(isSaveWarning(result("session.stop")["warning"]));
    EXPECT_TRUE(state().context().banner().value()) << "a new spell shows the banner again";
}

TEST_F(SessionCommandsTest, StartWithoutSecondsOrWithZeroRunsWithoutEnd) {
    startHelper();
    // Leaving seconds out and sending 0 mean the same, and a remaining time of -1 stands for no
    // end.
    for (const json& args : {json::object(), json{{"seconds", 0}}}) {
        SCOPED_TRACE(args.dump());
        const json session = result("session.start", args)["session"];
        EXPECT_EQ(session["kind"], "forever");
        EXPECT_EQ(session["remaining"], -1);
        EXPECT_EQ(session["title"], "Awake forever");
        EXPECT_EQ(testing::pmsetSleepDisabled(), "1");
        // Stopping here lets the second round show that its own start disables sleep.
        EXPECT_TRUE(result("session.stop")["warning"].is_null());
    }
}

TEST_F(SessionCommandsTest, RefusedSecondsChangeNothing) {
    struct Case {
        json args;
        std::string message;
    };
    // Every case also asks for keep_display_awake false, which would show in the setting if it
    // were applied before seconds is checked. An explicit null is refused, although leaving
    // seconds out is allowed.
    const std::vector<Case> cases = {
        {{{"seconds", -5}, {"keep_display_awake", false}}, "seconds must be >= 0."},
        {{{"seconds", 30.5}, {"keep_display_awake", false}}, "seconds must be an integer."},
        {{{"seconds", "30"}, {"keep_display_awake", false}}, "seconds must be a number."},
        {{{"seconds", nullptr}, {"keep_display_awake", false}}, "seconds must be a number."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.args.dump());
        EXPECT_EQ(error("session.start", test.args), (json{{"code", "bad_request"}, {"message", test.message}}));
        // A default snapshot means that no session was started.
        EXPECT_EQ(state().session().snapshot().value(), SessionSnapshot{});
        EXPECT_TRUE(state().session().config().value().keepDisplayAwake);
    }
}

TEST_F(SessionCommandsTest, KeepDisplayAwakeIsSetBeforeTheStartOnlyWhenItIsAFlag) {
    startHelper();
    struct Case {
        json value;
        bool setting;
    };
    // The order matters, because the setting carries over from row to row. The text "false" and
    // the number 2 are no flags and leave it true; after that the real flags false, 1, 0 and true
    // switch it back and forth.
    const std::vector<Case> cases = {
        {"false", true}, {2, true}, {false, false}, {1, true}, {0, false}, {true, true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.value.dump());
        const json started = result("session.start", {{"seconds", 60}, {"keep_display_awake", test.value}});
        EXPECT_EQ(started["config"]["keepDisplayAwake"], test.setting);
        // Checks the assertion this process really holds, not just the stored setting.
        EXPECT_EQ(holdsDisplayAwake(), test.setting);
        // Ends the session so that the next row's start applies its own setting.
        result("session.stop");
    }
}

TEST_F(SessionCommandsTest, HelperInstallAnswersNotOkWithoutABinaryOrWhileOneRuns) {
    // With no binary to install, the command still answers normally: ok is false, the helper's
    // status comes along, and the banner carries the error.
    const json withoutBinary = result("helper.install");
    EXPECT_EQ(withoutBinary["ok"], false);
    EXPECT_EQ(withoutBinary["helper"], result("helper.status"));
    ASSERT_TRUE(state().context().banner().value());
    EXPECT_EQ(state().context().banner().value()->tone, Tone::error);

    // Now a source is named, so the refusal below has to come from the busy hold.
    variables["QVN_HELPER_SOURCE"] = QVN_BUILD_BIN_DIR "/qvn-helper";
    // Takes the "helper" slot as a running installation would, and keeps the hold in a variable so
    // that it lasts through the request.
    const auto installing = state().context().busy().tryHold("helper");
    ASSERT_TRUE(installing);
    EXPECT_EQ(result("helper.install")["ok"], false);
}

} // namespace
} // namespace qvn
