// The Focus commands over the socket, with the real Focus controller, its
// rules file and vault in the test's configuration folder, app bundles in
// the platform root, and the recording challenge panel.

#include "ControlFixture.hpp"

#include "QVNCore/Support/TimeCodec.hpp"
#include "support/FakeAppBundle.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Exercises the Focus commands from the request down to the saved rules file. Most changes go
// through change(), which sends the command and hands the reply to expectSaved(), so the reply and
// focus-shield.json are compared at the same moment. Refusals come in two forms: malformed
// arguments give a protocol error, while a request that Focus itself turns down gives a normal
// result with last_error set. The id below belongs to the bundle that SetUp presents as the
// running app, which lets a test ask Focus to block its own app.
constexpr const char* kOwnBundleId = "com.velqor.quorvane-app";

class FocusCommandsTest : public testing::ControlFixture {
protected:
    // The bundle is written and named as the main one before the fixture's own SetUp, so that the
    // app's identity is already in place for whatever that sets up. The rules are loaded last,
    // because focus() is reached through the state.
    void SetUp() override {
        ownBundle_ = std::make_unique<testing::FakeAppBundle>(
            bundles_.path(), "Quorvane", testing::plistText("CFBundleIdentifier", kOwnBundleId));
        mainBundle.emplace(ownBundle_->path());
        ControlFixture::SetUp();
        focus().load();
    }

    FocusController& focus() { return state().focusControl().focus(); }

    // The fixture's wall clock, in seconds since 1970.
    double now() const {
        // Adds the executor's elapsed time to a fixed start, so expected session ends do not
        // depend on the machine's clock.
        return 1'800'000'000 + std::chrono::duration<double>(executor.now() - TimePoint{}).count();
    }

    // focus-shield.json holds what the reply shows.
    void expectSaved(const json& reply) const {
        std::ifstream stream(configDir() / "focus-shield.json");
        // ASSERT returns from this helper alone, so the calling test goes on after a missing file.
        ASSERT_TRUE(stream);
        const json file = json::parse(stream);
        // A key absent from the file reads as not running here, and as an empty list for the three
        // app lists below.
        EXPECT_EQ(file.value("sessionRunning", false), reply["active"]);
        const json saved = file.value("config", json::object());
        EXPECT_EQ(saved.value("blockedBundleIds", json::array()), reply["blocked"]);
        EXPECT_EQ(saved.value("hiddenBundleIds", json::array()), reply["hidden"]);
        EXPECT_EQ(saved.value("vaultedBundleIds", json::array()), reply["vaulted"]);
        // Challenge and grace get no such default: an absent key reads as null and fails against a
        // reply that has a value.
        EXPECT_EQ(saved.value("challenge", json()), reply["challenge"]);
        EXPECT_EQ(saved.value("graceSeconds", json()), reply["grace_seconds"]);
        // The file counts seconds from 2001 while the reply carries ISO 8601 text, so the saved
        // number is moved to the 1970 epoch and formatted first. Without a saved end the reply
        // must say null.
        const json end = saved.contains("sessionEnd")
                             ? json(formatIso8601(secondsSince1970FromSecondsSince2001(saved["sessionEnd"])))
                             : json(nullptr);
        EXPECT_EQ(end, reply["session_end"]);
    }

    // A changing command's reply, checked against the file.
    json change(const std::string& command, const json& args = json::object()) {
        // Fits commands whose result is the Focus status itself. focus.restore nests that status
        // under "focus", so its reply cannot go through here.
        const json reply = result(command, args);
        expectSaved(reply);
        return reply;
    }

private:
    // Declared before the bundle so that it is destroyed after it: the bundle goes first, then the
    // folder it lies in.
    testing::TempDir bundles_;
    std::unique_ptr<testing::FakeAppBundle> ownBundle_;
};

TEST_F(FocusCommandsTest, StartTakesOneToFourteenHundredFortyMinutesOrNone) {
    struct Case {
        json args;
        // Null marks a case that must start a session.
        json error;
    };
    const json range{{"code", "bad_request"}, {"message", "minutes must be 1–1440."}};
    // Both sides of the upper limit are tried, 1440 and 1441. The type is checked apart from the
    // range, so 2.5 and "25" get messages of their own. The case without minutes has to stay last,
    // because the status check after the loop relies on it.
    const std::vector<Case> cases = {
        {{{"minutes", 1440}}, nullptr},
        {{{"minutes", 1441}}, range},
        {{{"minutes", 0}}, range},
        {{{"minutes", 2.5}}, {{"code", "bad_request"}, {"message", "minutes must be an integer."}}},
        {{{"minutes", "25"}}, {{"code", "bad_request"}, {"message", "minutes must be a number."}}},
        {json::object(), nullptr},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.args.dump());
        const json reply = ask("focus.start", test.args);
        if (!test.error.is_null()) {
            EXPECT_EQ(reply["error"], test.error);
            // A refused reply has no result to compare with the file.
            continue;
        }
        EXPECT_EQ(reply["result"]["active"], true);
        expectSaved(reply["result"]);
    }
    // The last start gave no minutes, so it must have replaced the end set by the 1440-minute
    // start.
    EXPECT_EQ(result("focus.status")["session_end"], nullptr);

    const json started = change("focus.start", {{"minutes", 25}});
    EXPECT_EQ(started["active"], true);
    // The end is 25 * 60 = 1500 seconds from now. The exact match needs the executor's clock to
    // stand still between the request and this line.
    EXPECT_EQ(started["session_end"], formatIso8601(now() + 25 * 60));
    const json stopped = change("focus.stop");
    EXPECT_EQ(stopped["active"], false);
    EXPECT_EQ(stopped["session_end"], nullptr);
}

TEST_F(FocusCommandsTest, StartClearsTheLastErrorAndTheOtherSettingsKeepIt) {
    const std::string refusal = "Quorvane cannot block or vault itself.";
    // Sent with result(), since this refusal arrives as a successful reply: last_error holds the
    // reason and the blocked list stays empty.
    const json refused = result("focus.set_app_mode", {{"bundle_id", kOwnBundleId}, {"mode", "block"}});
    EXPECT_EQ(refused["last_error"], refusal);
    EXPECT_EQ(refused["blocked"], json::array());
    // These run while the error is still set, so the start that clears it must come after them.
    const std::vector<std::pair<std::string, json>> keeping = {
        {"focus.stop", json::object()},
        {"focus.set_challenge", {{"challenge", "wait"}}},
        {"focus.set_grace", {{"minutes", 2}}},
    };
    for (const auto& [command, args] : keeping) EXPECT_EQ(change(command, args)["last_error"], refusal) << command;
    EXPECT_EQ(change("focus.start")["last_error"], nullptr);
}

TEST_F(FocusCommandsTest, ChallengeAndGraceTakeOnlyTheirExactValues) {
    // Two accepted values go in first, giving the status check at the end something that a wrongly
    // accepted refusal would change. 60 minutes are kept as 3600 seconds.
    EXPECT_EQ(change("focus.set_challenge", {{"challenge", "type"}})["challenge"], "type");
    EXPECT_EQ(change("focus.set_grace", {{"minutes", 60}})["grace_seconds"], 3600);
    struct Case {
        std::string command;
        json args;
        std::string message;
    };
    // The challenge is matched as written: "Math" and " math" are both refused, unlike app modes,
    // which take any case. A blank text fails earlier, as an empty string.
    const std::vector<Case> refusals = {
        {"focus.set_challenge", {{"challenge", "Math"}}, "challenge must be math, wait or type."},
        {"focus.set_challenge", {{"challenge", " math"}}, "challenge must be math, wait or type."},
        {"focus.set_challenge", {{"challenge", " "}}, "challenge must be a non-empty string."},
        {"focus.set_grace", {{"minutes", 61}}, "minutes must be 1–60."},
        {"focus.set_grace", {{"minutes", 0}}, "minutes must be 1–60."},
        {"focus.set_grace", json::object(), "minutes must be a number."},
    };
    for (const auto& test : refusals) {
        EXPECT_EQ(error(test.command, test.args), (json{{"code", "bad_request"}, {"message", test.message}}))
            << test.command << " " << test.args.dump();
    }
    const json unchanged = result("focus.status");
    EXPECT_EQ(unchanged["challenge"], "type");
    EXPECT_EQ(unchanged["grace_seconds"], 3600);
    expectSaved(unchanged);
}

TEST_F(FocusCommandsTest, AppModesTakeAnyCaseAndFallBackToTheBundleId) {
    // The ids are added out of order on purpose, because the lists below must come back sorted.
    for (const char* id : {"com.z.notes", "com.a.chat", "com.M.mail"}) {
        change("focus.set_app_mode", {{"bundle_id", id}, {"mode", "hIDE"}});
    }
    // An app has one mode at a time, so blocking com.a.chat also takes it off the hidden list.
    const json blocked = change("focus.set_app_mode", {{"bundle_id", "com.a.chat"}, {"mode", "BLOCK"}});
    EXPECT_EQ(blocked["hidden"], json::array({"com.M.mail", "com.z.notes"}));
    EXPECT_EQ(blocked["blocked"], json::array({"com.a.chat"}));
    EXPECT_EQ(blocked["last_error"], nullptr);
    const json off = change("focus.set_app_mode", {{"bundle_id", "com.z.notes"}, {"mode", "off"}});
    EXPECT_EQ(off["hidden"], json::array({"com.M.mail"}));
    // None of these changes opens a challenge, not even turning a hidden app off.
    EXPECT_TRUE(focus().challenge->openKey() == std::nullopt);
}

TEST_F(FocusCommandsTest, AppModeRefusalsComeBeforeAnyScanExceptAMissingPath) {
    struct Case {
        json args;
        std::string code;
        std::string message;
    };
    // Surrounding spaces in a mode are not trimmed, so " hide" is unknown although any case is
    // accepted. Vault also needs confirm to be a real flag: the text "true" does not count.
    const std::vector<Case> refusals = {
        {{{"mode", "Hide"}}, "bad_request", "bundle_id must be a non-empty string."},
        {{{"bundle_id", "com.a.chat"}}, "bad_request", "mode must be a non-empty string."},
        {{{"bundle_id", "com.a.chat"}, {"mode", "Hidden"}}, "bad_request", "mode must be Off, Hide, Block or Vault."},
        {{{"bundle_id", "com.a.chat"}, {"mode", " hide"}}, "bad_request", "mode must be Off, Hide, Block or Vault."},
        {{{"bundle_id", "com.a.chat"}, {"mode", "vault"}}, "confirmation", "Vault needs confirm=true."},
        {{{"bundle_id", "com.a.chat"}, {"mode", "VAULT"}, {"confirm", "true"}}, "confirmation",
         "Vault needs confirm=true."},
    };
    for (const auto& test : refusals) {
        EXPECT_EQ(error("focus.set_app_mode", test.args), (json{{"code", test.code}, {"message", test.message}}))
            << test.args.dump();
    }
    // An empty cache shows that the refusals above were decided from the arguments, without
    // scanning for installed apps.
    EXPECT_FALSE(state().focusControl().installedApps().cache());

    // With the confirmation given, the missing path has to be looked up. That scan fills the
    // cache, finds no com.a.chat, and leads to not_found.
    EXPECT_EQ(error("focus.set_app_mode", {{"bundle_id", "com.a.chat"}, {"mode", "Vault"}, {"confirm", true}}),
              (json{{"code", "not_found"},
                    {"message", "Vault needs an installed app path; pass path or refresh focus.apps."}}));
    EXPECT_TRUE(state().focusControl().installedApps().cache());
    EXPECT_EQ(result("focus.status")["vaulted"], json::array());
}

TEST_F(FocusCommandsTest, AVaultedAppIsRestoredOnlyThroughItsChallenge) {
    // The unique name lets the search below pick out this bundle whatever else the scan lists.
    const std::string name = "Chat-" + testing::uniqueSuffix();
    const std::string id = "com.example." + name;
    const testing::FakeAppBundle chat(root() / "Applications", name,
                                      testing::plistText("CFBundleIdentifier", id) +
                                          testing::plistText("CFBundleName", name) +
                                          testing::plistText("CFBundleExecutable", name));
    const json apps = result("focus.apps");
    const auto listed = std::find_if(apps.begin(), apps.end(), [&](const json& app) { return app["bundle_id"] == id; });
    // Stops the test here, because the end iterator must not be dereferenced.
    ASSERT_NE(listed, apps.end()) << apps.dump();
    EXPECT_EQ(*listed, (json{{"bundle_id", id}, {"name", name}, {"path", chat.path().string()}, {"system", false},
                             {"vault_eligible", true}}));

    // No path is passed, so the app's location has to come from the installed apps.
    const json vaulted = change("focus.set_app_mode", {{"bundle_id", id}, {"mode", "vault"}, {"confirm", true}});
    EXPECT_EQ(vaulted["last_error"], nullptr);
    EXPECT_EQ(vaulted["vaulted"], json::array({id}));
    EXPECT_EQ(vaulted["vault"], json::array({{{"bundle_id", id}, {"name", name}, {"original_path", chat.path().string()}}}));
    // Vaulting takes the bundle away from its original path, which the vault entry keeps.
    EXPECT_FALSE(fs::exists(chat.path()));

    const json shown = result("focus.restore", {{"bundle_id", id}});
    EXPECT_EQ(shown["challenge_shown"], true);
    EXPECT_EQ(shown["focus"]["last_error"], nullptr);
    // The cast to a reference throws if the panel is not the recording one. The key joins the
    // action and the bundle id, so it shows which app the challenge is for.
    const auto& panel = dynamic_cast<const RecordingChallengePanel&>(focus().challenge->panel());
    EXPECT_EQ(panel.shownKeys(), std::vector<std::string>{"restore:" + id});

    // An id outside the vault is a normal reply with last_error and no challenge, while a missing
    // id is a bad request.
    const json outside = result("focus.restore", {{"bundle_id", "com.example.elsewhere"}});
    EXPECT_EQ(outside["challenge_shown"], false);
    EXPECT_EQ(outside["focus"]["last_error"], "That app is not in the vault.");
    EXPECT_EQ(error("focus.restore"), (json{{"code", "bad_request"}, {"message", "bundle_id must be a non-empty string."}}));
}

} // namespace
} // namespace qvn
