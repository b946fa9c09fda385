/*
 * Tests the rules that decide whether an app is hidden, blocked or allowed, and the JSON file that
 * keeps the settings and the session. The shields made by makeShield() share one path and a clock
 * fixed at kShieldNow, while decisions, grace and activity are asked for explicit times. Several
 * tests write the file by hand to show what load() accepts, replaces or refuses. Grace windows
 * live only in memory, which is why their fate on loading is tested separately.
 */
#include "QVNCore/Services/FocusShield.hpp"

#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/TimeCodec.hpp"
#include "support/TempDir.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace qvn {
namespace {

namespace fs = std::filesystem;

constexpr double kShieldNow = 1767225600.0; // 2026-01-01T00:00:00Z

class FocusShieldTest : public ::testing::Test {
protected:
    FocusShield makeShield() const {
        return FocusShield(file_, [] { return kShieldNow; });
    }
    // Puts text into the file directly, so load() can be given content that save() would never
    // write.
    void writeState(const std::string& text) const { std::ofstream(file_, std::ios::binary) << text; }

    testing::TempDir dir_;
    // Initialized from dir_, which therefore has to be declared before it.
    fs::path file_ = dir_ / FocusShield::kFileName;
};

TEST_F(FocusShieldTest, DecisionsHiddenFirstThenBlockedOrVaultedUnlessInGrace) {
    FocusShield shield = makeShield();
    shield.config.hiddenBundleIds = {"com.example.both", "com.example.hidden"};
    shield.config.blockedBundleIds = {"com.example.both", "com.example.blocked"};
    shield.config.vaultedBundleIds = {"com.example.vaulted"};
    // This app is in grace too, but it is also on the hidden list, and hiding is decided before
    // grace is looked at.
    shield.grantGrace("com.example.both", kShieldNow);
    shield.grantGrace("com.example.blocked", kShieldNow);

    // With the default of 300 seconds the window ends at kShieldNow + 300, and the end itself is
    // outside: 299.999 is allowed, 300 is blocked. A time one second before the grant is allowed
    // as well, because just the end of the window counts. The vaulted app was given no grace and
    // is blocked.
    const struct {
        const char* bundleId;
        double at;
        FocusDecision expected;
    } cases[] = {
        {"com.example.both", kShieldNow + 1, FocusDecision::hidden},
        {"com.example.hidden", kShieldNow, FocusDecision::hidden},
        {"com.example.blocked", kShieldNow, FocusDecision::allowed},
        {"com.example.blocked", kShieldNow + 299.999, FocusDecision::allowed},
        {"com.example.blocked", kShieldNow + 300, FocusDecision::blocked},
        {"com.example.blocked", kShieldNow - 1, FocusDecision::allowed},
        {"com.example.vaulted", kShieldNow, FocusDecision::blocked},
        {"com.example.unknown", kShieldNow, FocusDecision::allowed},
    };
    for (const auto& c : cases) EXPECT_EQ(shield.decision(c.bundleId, c.at), c.expected) << c.bundleId << " " << c.at;

    // A running session changes neither decision: an unlisted app stays allowed and a vaulted one
    // stays blocked.
    shield.startSession(std::nullopt);
    EXPECT_EQ(shield.decision("com.example.unknown", kShieldNow), FocusDecision::allowed);
    EXPECT_EQ(shield.decision("com.example.vaulted", kShieldNow), FocusDecision::blocked);
}

TEST_F(FocusShieldTest, GraceIsMaxOfZeroAndTheSettingAndReplacesTheEarlierWindow) {
    FocusShield shield = makeShield();
    shield.config.blockedBundleIds = {"com.example.blocked"};
    // A negative setting counts as 0, so the window ends at the moment it is granted and never
    // contains it.
    shield.config.graceSeconds = -5;
    shield.grantGrace("com.example.blocked", kShieldNow);
    EXPECT_FALSE(shield.isInGrace("com.example.blocked", kShieldNow));
    EXPECT_EQ(shield.decision("com.example.blocked", kShieldNow), FocusDecision::blocked);

    shield.config.graceSeconds = 10;
    // The new window runs from the time of this grant, so it ends at kShieldNow + 110.
    shield.grantGrace("com.example.blocked", kShieldNow + 100);
    EXPECT_TRUE(shield.isInGrace("com.example.blocked", kShieldNow + 109));
    EXPECT_FALSE(shield.isInGrace("com.example.blocked", kShieldNow + 110));
    // Grace can be granted to an app that is on no list.
    shield.grantGrace("com.example.unblocked", kShieldNow);
    EXPECT_TRUE(shield.isInGrace("com.example.unblocked", kShieldNow));
}

TEST_F(FocusShieldTest, SessionsAtTheirEdges) {
    FocusShield shield = makeShield();
    EXPECT_FALSE(shield.isActive(kShieldNow));

    shield.startSession(std::nullopt);
    // A session without a length has no end, so it is still active a billion seconds later.
    EXPECT_TRUE(shield.isActive(kShieldNow + 1e9));
    EXPECT_EQ(shield.config.sessionEnd, std::nullopt);

    // Zero and negative lengths both end the session at its start. The end is exclusive, so it is
    // not active even at that instant.
    for (const std::int64_t minutes : {0, -2}) {
        shield.startSession(minutes);
        EXPECT_EQ(shield.config.sessionEnd, kShieldNow);
        EXPECT_FALSE(shield.isActive(kShieldNow));
        EXPECT_FALSE(shield.isActive(kShieldNow + 1));
    }

    shield.startSession(25);
    // 25 minutes are 1500 seconds: active just before the end, over exactly at it.
    EXPECT_TRUE(shield.isActive(kShieldNow + 25 * 60 - 0.001));
    EXPECT_FALSE(shield.isActive(kShieldNow + 25 * 60));

    shield.stopSession();
    EXPECT_FALSE(shield.isActive(kShieldNow));
    shield.save();
    // Stopping also clears the end left by the 25 minute session, and a missing end is written by
    // leaving out its key, not as null.
    const nlohmann::json saved = parseJson(readWholeFile(file_));
    EXPECT_EQ(saved["sessionRunning"], false);
    EXPECT_FALSE(saved["config"].contains("sessionEnd"));
}

TEST_F(FocusShieldTest, SavesPrettySortedAndLoadsBack) {
    // Neither "new" nor "folder" exists yet, so save() has to create both.
    FocusShield shield(dir_ / "new" / "folder" / FocusShield::kFileName, [] { return kShieldNow; });
    shield.config.blockedBundleIds = {"com.example.b", "com.example.a"};
    shield.config.challenge = FocusChallenge::type;
    shield.startSession(30);
    shield.save();
    // Compares the exact text, so key order, indentation and the final line break are part of the
    // format. The ids are given as b, a and written as a, b. The session end is stored in seconds
    // since 2001: kShieldNow + 1800 is 1767227400, and less 978307200 that gives 788920200.
    EXPECT_EQ(readWholeFile(shield.configURL().path()),
              "{\n"
              "  \"config\": {\n"
              "    \"blockedBundleIds\": [\n"
              "      \"com.example.a\",\n"
              "      \"com.example.b\"\n"
              "    ],\n"
              "    \"challenge\": \"type\",\n"
              "    \"graceSeconds\": 300,\n"
              "    \"hiddenBundleIds\": [],\n"
              "    \"mathProblems\": 3,\n"
              "    \"sessionEnd\": 788920200.0,\n"
              "    \"vaultedBundleIds\": [],\n"
              "    \"waitSeconds\": 60\n"
              "  },\n"
              "  \"sessionRunning\": true\n"
              "}\n");

    FocusShield reloaded(shield.configURL());
    reloaded.load();
    EXPECT_EQ(reloaded.config, shield.config);
    EXPECT_TRUE(reloaded.isActive(kShieldNow));
    EXPECT_FALSE(reloaded.isActive(kShieldNow + 30 * 60));
}

TEST_F(FocusShieldTest, MissingOrNullConfigKeysTakeTheirDefaults) {
    for (const std::string text : {R"({"config": {}, "sessionRunning": false})",
                                   R"({"config": {"blockedBundleIds": null, "challenge": null, "graceSeconds": null,
                                       "sessionEnd": null, "other": 1}, "sessionRunning": false, "more": []})"}) {
        writeState(text);
        FocusShield shield = makeShield();
        // Starts from settings that differ from the defaults, so the test can tell a value reset
        // by load() from one that was merely left alone. Unknown keys such as "other" and "more"
        // are ignored.
        shield.config.graceSeconds = 5;
        shield.startSession(1);
        shield.load();
        EXPECT_EQ(shield.config, FocusConfig{}) << text;
        EXPECT_FALSE(shield.isActive(kShieldNow));
    }
    // A repeated id collapses in the set, and 300.0 is accepted as an integer because it has no
    // fraction. The end of 12.5 is counted from 2001 and comes back shifted to 1970.
    writeState(R"({"config": {"hiddenBundleIds": ["a", "b", "a"], "graceSeconds": 300.0, "sessionEnd": 12.5},
                   "sessionRunning": true})");
    FocusShield shield = makeShield();
    shield.load();
    EXPECT_EQ(shield.config.hiddenBundleIds, (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(shield.config.graceSeconds, 300);
    EXPECT_EQ(shield.config.sessionEnd, kSecondsFrom1970To2001 + 12.5);
}

TEST_F(FocusShieldTest, AFileOfTheWrongShapeFailsWholeAndChangesNothing) {
    // Both top-level keys are required and config may not be null, unlike the keys inside it. The
    // other cases are values of the wrong type, an unknown challenge name, a number of seconds
    // with a fraction, a wrong root and broken JSON.
    const std::string cases[] = {
        R"({"config": {}})",
        R"({"sessionRunning": false})",
        R"({"config": null, "sessionRunning": false})",
        R"({"config": {}, "sessionRunning": "false"})",
        R"({"config": {"challenge": "Math"}, "sessionRunning": false})",
        R"({"config": {"graceSeconds": 300.5}, "sessionRunning": false})",
        R"({"config": {"blockedBundleIds": ["a", 1]}, "sessionRunning": false})",
        R"({"config": {"sessionEnd": "soon"}, "sessionRunning": false})",
        R"([])",
        "{",
    };
    for (const std::string& text : cases) {
        writeState(text);
        FocusShield shield = makeShield();
        shield.config.blockedBundleIds = {"com.example.blocked"};
        shield.startSession(std::nullopt);
        shield.grantGrace("com.example.blocked", kShieldNow);
        // The settings, the running session and the grace window must all survive a failed load,
        // so load() has to read the whole file before it changes any of them.
        const FocusConfig before = shield.config;
        EXPECT_THROW(shield.load(), JsonError) << text;
        EXPECT_EQ(shield.config, before) << text;
        EXPECT_TRUE(shield.isActive(kShieldNow)) << text;
        EXPECT_TRUE(shield.isInGrace("com.example.blocked", kShieldNow)) << text;
    }
}

TEST_F(FocusShieldTest, LoadingForgetsGraceAndAMissingFileKeepsIt) {
    FocusShield shield = makeShield();
    shield.grantGrace("com.example.blocked", kShieldNow);
    // No file exists yet, so this load neither throws nor touches anything.
    shield.load();
    EXPECT_TRUE(shield.isInGrace("com.example.blocked", kShieldNow));

    shield.save();
    // The file exists now, so the state is replaced and the grace window goes with it, even though
    // the shield itself had just saved the file.
    shield.load();
    EXPECT_FALSE(shield.isInGrace("com.example.blocked", kShieldNow));
}

TEST_F(FocusShieldTest, SaveThrowsWhenTheFolderOrTheFileCannotBeMade) {
    FocusShield shield(dir_ / "blocked" / FocusShield::kFileName);
    // A plain file takes the name of the parent folder, so the folder cannot be created.
    std::ofstream(dir_ / "blocked") << "a file where the folder must go";
    EXPECT_THROW(shield.save(), fs::filesystem_error);

    fs::create_directory(dir_ / "in-the-way");
    // With a file inside it, the folder cannot simply be replaced by the saved file; save() has to
    // throw and leave the content as it was.
    std::ofstream(dir_ / "in-the-way" / "keep") << "x";
    FocusShield overFolder(dir_ / "in-the-way");
    EXPECT_THROW(overFolder.save(), std::system_error);
    EXPECT_TRUE(fs::exists(dir_ / "in-the-way" / "keep"));
}

} // namespace
} // namespace qvn
