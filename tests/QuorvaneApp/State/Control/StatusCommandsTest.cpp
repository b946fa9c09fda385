/*
 * Sends control commands to a running app state and checks both the reply and what the command did
 * behind it. The fixture's `result`, `error` and `ask` hand back a command's result, its error or
 * the whole reply, while `state()` reaches the same app directly, so a test can prepare it first
 * and look at it afterwards. Delayed work runs on the fixture's executor, whose clock a test
 * advances by hand; that is how a reply is told apart from the action that follows it.
 */
#include "ControlFixture.hpp"

#include "../RecordingShell.hpp"

#include "QVNCore/Support/Json.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <vector>

namespace qvn {
namespace {

using nlohmann::json;

class StatusCommandsTest : public testing::ControlFixture {};

TEST_F(StatusCommandsTest, StatusReportsTheStateAsItStandsAndIgnoresArguments) {
    // Both refreshes have to be finished before the question is asked: status reads what the state
    // holds, so the new power reading of 100 percent shows only after refreshPower has fetched it
    // from the fake.
    finish(state().session().refreshHelperStatus());
    fakePower->current = PowerSnapshot{true, 100};
    finish(state().session().refreshPower());
    const json status = result("status", {{"verbose", true}});
    EXPECT_EQ(status["helper"]["error"], "Quorvane helper is not running. Open the app to install or repair it.");
    EXPECT_EQ(status["power"], (json{{"on_ac", true}, {"percent", 100}}));
    EXPECT_EQ(status["session"]["title"], "Sleep normal");
    EXPECT_EQ(result("helper.status"), status["helper"]);
}

TEST_F(StatusCommandsTest, ConfigGetAnswersWhatConfigJsonHolds) {
    state().session().setPinWindow(true);
    // The file is opened right after the setter, with no wait between, so setPinWindow must have
    // saved by the time it returns.
    std::ifstream saved(configDir() / "config.json");
    ASSERT_TRUE(saved);
    const json configuration = result("config.get");
    EXPECT_EQ(configuration, json::parse(saved));
    EXPECT_EQ(configuration["pinWindow"], true);
}

TEST_F(StatusCommandsTest, UiOpenMapsTabNamesAndRefusesOthers) {
    struct Case {
        json args;
        json reply;
    };
    // Tab names match in any letter case, and "blockers" is taken for "Sleep blockers". Spaces are
    // not trimmed, so " status" is unknown, and its message has two spaces, one of them from the
    // argument. Text of white space alone counts as empty, like a number or a missing tab.
    const std::vector<Case> cases = {
        {{{"tab", "Sleep Blockers"}}, {{"tab", "Sleep blockers"}}},
        {{{"tab", "blockers"}}, {{"tab", "Sleep blockers"}}},
        {{{"tab", "STATUS"}}, {{"tab", "Status"}}},
        {{{"tab", "workload"}}, {{"tab", "Workload"}}},
        {{{"tab", "memory"}}, {{"code", "bad_request"}, {"message", "Unknown tab: memory"}}},
        {{{"tab", " status"}}, {{"code", "bad_request"}, {"message", "Unknown tab:  status"}}},
        {{{"tab", "\t"}}, {{"code", "bad_request"}, {"message", "tab must be a non-empty string."}}},
        {{{"tab", 3}}, {{"code", "bad_request"}, {"message", "tab must be a non-empty string."}}},
        {json::object(), {{"code", "bad_request"}, {"message", "tab must be a non-empty string."}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.args.dump());
        const json reply = ask("ui.open", test.args);
        EXPECT_EQ(reply.contains("error") ? reply["error"] : reply["result"], test.reply);
    }
    // No shell was set, so nothing opened; four requests went through.
    EXPECT_EQ(state().dashboard().tabRequestNonce().value(), 4);
    // The last accepted row was workload; the five refused ones after it moved neither the tab nor
    // the nonce.
    EXPECT_EQ(state().dashboard().requestedTab().value(), DashboardTab::workload);
}

TEST_F(StatusCommandsTest, UiOpenRaisesTheNonceForEveryRequestOfTheSameTab) {
    testing::RecordingShell shell;
    state().context().setShell(&shell);
    for (int request = 1; request <= 2; ++request) {
        EXPECT_EQ(result("ui.open", {{"tab", "focus"}}), (json{{"tab", "Focus"}}));
        // The tab is the same both times, so its value alone would show no change; the nonce, 1
        // and then 2, tells the second request from the first.
        EXPECT_EQ(state().dashboard().tabRequestNonce().value(), request);
        EXPECT_EQ(shell.dashboardOpenings, request);
    }
    EXPECT_EQ(state().dashboard().requestedTab().value(), DashboardTab::focus);
}

// A start beside the app asks this: the dashboard comes forward on the tab
// it shows, the reply says whether the shell saw it in front within the
// time the asker gives (bounded, so that the reply comes while the asker
// still waits), and it stays a few bytes however large the state.
TEST_F(StatusCommandsTest, AppReopenSaysWhetherTheDashboardCameForwardWithoutChangingItsTab) {
    using std::chrono::milliseconds;
    testing::RecordingShell shell;
    state().context().setShell(&shell);
    // `within` is the time the shell is expected to be asked for, after bounding: no argument
    // gives 3000 ms, 1200 is passed on as it is, 600000 is cut to 10000 and -5 is raised to 0.
    const struct {
        const char* name;
        json args;
        bool broughtForward;
        milliseconds within;
    } cases[] = {
        {"shown, in the default time", json::object(), true, milliseconds(3000)},
        {"not shown, in the asker's time", {{"within_ms", 1200}}, false, milliseconds(1200)},
        {"a time beyond the longest", {{"within_ms", 600000}}, true, milliseconds(10000)},
        {"a negative time", {{"within_ms", -5}}, true, milliseconds(0)},
    };
    int openings = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shell.broughtForward = c.broughtForward;
        EXPECT_EQ(result("app.reopen", c.args), (json{{"shown", c.broughtForward}}));
        EXPECT_EQ(shell.dashboardOpenings, ++openings);
        EXPECT_EQ(shell.askedWithin, c.within);
    }
    EXPECT_EQ(state().dashboard().tabRequestNonce().value(), 0);
}

// Without a shell nothing can show the dashboard, and the reply says so.
TEST_F(StatusCommandsTest, AppReopenWithoutAShellSaysNothingWasShown) {
    EXPECT_EQ(result("app.reopen"), (json{{"shown", false}}));
}

TEST_F(StatusCommandsTest, QuitGoesToTheInjectedHookAfterTheReply) {
    EXPECT_EQ(result("app.quit", {{"confirm", true}}), (json{{"quitting", true}}));
    // The reply is already here and the hook has not run. It waits on the executor's clock, and
    // 200 ms of it are enough to bring the one call.
    EXPECT_EQ(quitRequests, 0);
    executor.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(quitRequests, 1);
}

TEST_F(StatusCommandsTest, NuclearRunNeedsTheModeAndTheSameTextAsConfirm) {
    struct Case {
        json args;
        json error;
    };
    const json badMode = {{"code", "bad_request"}, {"message", "mode must be shutdown or restart."}};
    const json confirmRestart = {{"code", "confirmation"}, {"message", "Pass confirm=\"restart\" to run Nuclear."}};
    // The mode is checked before the confirmation, and by exact text: "Shutdown" is refused even
    // with an equal confirm. Once the mode is valid, confirm must repeat it, so neither true nor
    // the other mode's name will do.
    const std::vector<Case> cases = {
        {{{"mode", "Shutdown"}, {"confirm", "Shutdown"}}, badMode},
        {{{"mode", "halt"}, {"confirm", "halt"}}, badMode},
        {{{"confirm", "shutdown"}}, {{"code", "bad_request"}, {"message", "mode must be a non-empty string."}}},
        {{{"mode", "restart"}, {"confirm", true}}, confirmRestart},
        {{{"mode", "restart"}, {"confirm", "shutdown"}}, confirmRestart},
        {{{"mode", "shutdown"}}, {{"code", "confirmation"}, {"message", "Pass confirm=\"shutdown\" to run Nuclear."}}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.args.dump());
        EXPECT_EQ(error("nuclear.run", test.args), test.error);
    }
    finishAll();
    EXPECT_FALSE(state().context().banner().value());
    EXPECT_FALSE(readRootFile("var/shutdown.json"));
}

// The fixture's workspace lists only apps in the test's own root and home,
// and the root's shutdown only records what it was asked.
TEST_F(StatusCommandsTest, NuclearRunAnswersFirstAndThenRestartsThroughTheStandIn) {
    writeRootFile("etc/sudoers.d/quorvane-app-shutdown", HelperInstaller::shutdownRule(loginName()));
    finish(state().session().checkShutdownRule());
    ASSERT_TRUE(state().session().nuclearReady().value());

    EXPECT_EQ(result("nuclear.run", {{"mode", "restart"}, {"confirm", "restart"}}),
              (json{{"started", true}, {"mode", "restart"}}));
    EXPECT_FALSE(readRootFile("var/shutdown.json"));

    // Virtual time moves on in the quit wait's polls; the command itself
    // runs for real.
    const auto recorded = [this] { return readRootFile("var/shutdown.json").has_value(); };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Each round moves virtual time by one quit poll and then gives the real command up to 50 ms
    // to write its record. The 30 second limit is on the real clock, so a restart that does not
    // come fails the test instead of hanging it.
    while (!recorded() && std::chrono::steady_clock::now() < deadline) {
        executor.advance(Nuclear::kQuitPoll);
        executor.runUntil(recorded, std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(recorded());
    EXPECT_EQ(json::parse(*readRootFile("var/shutdown.json"))["requests"],
              json::parse(R"([{"action": "restart", "when": "now"}])"));
}

} // namespace
} // namespace qvn
