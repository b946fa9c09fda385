/*
 * Exercises how AppConfig travels between a JSON file and memory, using real files in a fresh
 * temporary folder. A typical test plants some text with writeFileAtomically, reads it back
 * through load or loadOrDefaults, and compares the record, or the file saved from it, with an
 * expectation built by hand. The two readers treat an invalid file differently: load throws and
 * leaves the file in place, while loadOrDefaults renames it, logs one line and returns defaults.
 * Top-level members unknown to the record survive a load followed by a save. The last test covers
 * the default location, which depends on environment variables, so it swaps those for its own
 * duration.
 */
#include "QVNCore/KeepAwake/AppConfig.hpp"

#include "QVNCore/Support/AtomicFile.hpp"
#include "QVNCore/Support/ConfigFolder.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/Json.hpp"

#include "support/PlantedFile.hpp"
#include "support/TempDir.hpp"
#include "QVNCore/Support/Log.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Sets or unsets an environment variable for one test and puts it back.
class ScopedVariable {
public:
    // An empty optional removes the variable, whereas an optional holding an empty string sets it
    // to empty; the location test needs both states. The name is kept as a bare pointer, so it
    // must outlive this object.
    ScopedVariable(const char* name, std::optional<std::string> value) : name_(name) {
        // The old value is copied into a string before the variable changes, because the pointer
        // from getenv may no longer be valid after setenv or unsetenv.
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        // An empty old_ means the variable did not exist before, so it is removed again instead of
        // being left behind with an empty value.
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }
    // A copy would restore the variable a second time, possibly after something else had set it.
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// Lists the direct entries of a folder without descending, so a created subfolder shows up as one
// entry. The iteration order is unspecified, hence the sort, which lets callers compare the result
// with a fixed list. A folder that does not exist makes the iterator throw.
std::vector<fs::path> filesIn(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A file that exists but does not mention setupCompleted reads as already set up, whereas a plain
// AppConfig(), the result for no file, has it false. Expectations for existing files therefore
// start here.
AppConfig setUpDefaults() {
    AppConfig config;
    config.setupCompleted = true;
    return config;
}

struct ReadFixture {
    const char* name;
    const char* file;
    std::function<void(AppConfig&)> expectedChange;  // applied to the defaults of an existing file
    json foreign;                                    // carried members expected back after a save
};

// Runs each row through load, save and load again, so one table covers reading, writing and their
// agreement.
TEST(AppConfigFile, FixturesReadAsThePartsSayAndWriteBackEverything) {
    const ReadFixture fixtures[] = {
        {"empty object", "{}", [](AppConfig&) {}, json::object()},
        {"every key null",
         R"({"agentNativeRules":null,"animationPolicy":null,"batteryProtect":null,"batteryNotify":null,
             "batteryWarnPercents":null,"forceSleep":null,"lowMotionInLowPower":null,"frostEffect":null,
             "frostVisibility":null,"frostAnimation":null,"setupCompleted":null,"tourSeenVersion":null,
             "language":null,"uiStyle":null,"appIconVariant":null,"backpack":null,"isAwake":null,
             "keepDisplayAwake":null,"nuclearSudoInstalled":null,"remaining":null,"restoreWindow":null,
             "pinWindow":null,"sleepGrace":null,"thermalGuard":null,"totalDuration":null,
             "windowBounds":null,"helperInstalled":null,"frostOverlay":null})",
         [](AppConfig&) {}, json::object()},
        {"unknown enumeration texts",
         R"({"frostVisibility":"sometimes","frostAnimation":"Melt","language":"de","uiStyle":"Technical",
             "appIconVariant":"","frostEffect":"Glass"})",
         [](AppConfig&) {}, json::object()},
        {"legacy overlay off", R"({"frostOverlay":false})", [](AppConfig& c) { c.frostEffect = FrostEffect::off; },
         json::object()},
        {"effect wins over legacy", R"({"frostEffect":"glass","frostOverlay":false})",
         [](AppConfig& c) { c.frostEffect = FrostEffect::glass; }, json::object()},
        {"unknown effect, overlay on", R"({"frostEffect":"sparkle","frostOverlay":true})", [](AppConfig&) {},
         json::object()},
        {"unknown effect, overlay off", R"({"frostEffect":"sparkle","frostOverlay":false})",
         [](AppConfig& c) { c.frostEffect = FrostEffect::off; }, json::object()},
        {"values taken as stored",
         R"({"batteryWarnPercents":[50,3,50],"remaining":300.0,"totalDuration":-1,"setupCompleted":false,
             "tourSeenVersion":"2.1","language":"zh-Hans","uiStyle":"technical","animationPolicy":"loose",
             "windowBounds":{"x":10,"y":-20.5,"width":800,"height":600,"screen":"main"},
             "backpack":{"enabled":true,"intensity":"aggressive","whitelist":["com.b","com.a"],"foreign":1}})",
         [](AppConfig& c) {
             // The list is kept as written, unsorted and with its duplicate 50.
             c.batteryWarnPercents = {50, 3, 50};
             // The file says 300.0, which has a fraction part in its text but a whole value, so it
             // is accepted for this integer. A value of 1.5 is refused, as kUnreadableFiles shows.
             c.remaining = 300;
             // A negative duration is stored as it stands, neither clamped nor replaced by a
             // default.
             c.totalDuration = -1;
             c.setupCompleted = false;
             c.tourSeenVersion = "2.1";
             c.language = AppLanguage::chinese;
             c.uiStyle = UIWritingStyle::technical;
             // This member is free text, so an unfamiliar word is kept, unlike the enumerated
             // members, where unknown text falls back to a default.
             c.animationPolicy = "loose";
             // The file's bounds also hold a "screen" member. It is absent from this expectation
             // because unknown members inside a nested object are dropped.
             c.windowBounds = WindowBounds{10, -20.5, 800, 600};
             c.backpack.enabled = true;
             c.backpack.intensity = BackpackIntensity::aggressive;
             c.backpack.whitelist = {"com.b", "com.a"};
         },
         json::object()},
        {"foreign members of every kind",
         R"({"zNull":null,"zTrue":true,"zFalse":false,"zInt":42,"zNegative":-7,"zFraction":2.5,"zText":"t/\u00e9",
             "zArray":[1,null,"x"],"zObject":{"inner":[1.5,null,"y"],"deeper":{"k":{}}},"zEmpty":[],
             "isAwake":true})",
         [](AppConfig& c) { c.isAwake = true; },
         json::parse(R"({"zNull":null,"zTrue":true,"zFalse":false,"zInt":42,"zNegative":-7,"zFraction":2.5,
             "zText":"t/\u00e9","zArray":[1,null,"x"],"zObject":{"inner":[1.5,null,"y"],"deeper":{"k":{}}},
             "zEmpty":[]})")},
    };
    // A new folder per row keeps a file saved by one row from being read by the next.
    for (const ReadFixture& fixture : fixtures) {
        SCOPED_TRACE(fixture.name);
        testing::TempDir dir;
        const fs::path location = dir / "config.json";
        writeFileAtomically(location, fixture.file);

        const AppConfig loaded = AppConfig::load(location);
        AppConfig expected = setUpDefaults();
        fixture.expectedChange(expected);
        // The known part comes from the record's own conversion, then the foreign members are
        // merged in at the top level. The foreign names differ from the known ones, so update adds
        // entries here and overwrites none.
        json expectedWritten = expected;
        expectedWritten.update(fixture.foreign);
        // Comparing before saving separates a reading mistake from a writing one: if this passes
        // and the comparison after the save fails, the file output is to blame.
        EXPECT_EQ(json(loaded), expectedWritten);

        loaded.save(location);
        const json written = parseJson(readWholeFile(location));
        EXPECT_EQ(written, expectedWritten);
        for (const auto& [key, value] : fixture.foreign.items()) {
            // The JSON library treats 42 and 42.0 as equal, so the comparison above would miss an
            // integer that came back as a floating-point number. The stored types are compared
            // separately for that reason.
            EXPECT_EQ(written.at(key).type(), value.type()) << key;
        }
        // One row plants a "foreign" member inside backpack. Carrying applies to the top level, so
        // it must be gone after the save.
        EXPECT_FALSE(written.at("backpack").contains("foreign"));
        EXPECT_EQ(AppConfig::load(location), loaded);
    }
}

TEST(AppConfigFile, NoFileGivesTheDefaultsAndCreatesNothing) {
    testing::TempDir dir;
    const AppConfig loaded = AppConfig::load(dir / "absent" / "config.json");
    EXPECT_EQ(loaded, AppConfig());
    EXPECT_FALSE(loaded.setupCompleted);
    EXPECT_EQ(loaded.frostEffect, FrostEffect::frost);
    EXPECT_EQ(loaded.batteryWarnPercents, std::vector<std::int64_t>{3});
    // Reading must not create the parent folder either; an "absent" folder would be listed here.
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

TEST(AppConfigFile, WritesAllKnownKeysPrettySortedWithTheLegacyFlag) {
    testing::TempDir dir;
    // Neither parent folder exists yet, so the save has to create both levels.
    const fs::path location = dir / "new" / "folders" / "config.json";
    AppConfig config;
    config.frostEffect = FrostEffect::off;
    config.save(location);

    const std::string text = readWholeFile(location);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // It pins the two-space indentation and the alphabetical key order.
    EXPECT_EQ(text.rfind("{\n  \"agentNativeRules\": false,\n  \"animationPolicy\": \"strict\",\n", 0), 0u) << text;
    const json written = parseJson(text);
    // The count equals the number of names in the "every key null" fixture, frostOverlay included.
    // Adding a stored member means changing both places.
    EXPECT_EQ(written.size(), 28u);
    // The legacy flag is derived from frostEffect when saving: off gives false, and the loop below
    // expects true for the other three effects. When reading, it matters if frostEffect itself
    // gives no known value.
    EXPECT_EQ(written.at("frostOverlay"), false);
    // Unset bounds are written as an explicit null instead of being left out.
    EXPECT_TRUE(written.at("windowBounds").is_null());
    EXPECT_TRUE(written.at("remaining").is_number_integer());

    for (const FrostEffect effect : {FrostEffect::frost, FrostEffect::edge, FrostEffect::glass}) {
        config.frostEffect = effect;
        config.save(location);
        EXPECT_EQ(parseJson(readWholeFile(location)).at("frostOverlay"), true) << toString(effect);
    }
}

TEST(AppConfigFile, ARecordReadsBackEqualAfterASave) {
    testing::TempDir dir;
    const fs::path location = dir / "config.json";
    writeFileAtomically(location, R"({"foreign":{"list":[1,2.25,"x"]}})");
    AppConfig config = AppConfig::load(location);
    config.agentNativeRules = true;
    // An empty list must come back empty and not turn into the default list of one entry, 3.
    config.batteryWarnPercents = {};
    config.frostVisibility = FrostVisibility::frontmost;
    config.frostAnimation = FrostAnimation::none;
    config.appIconVariant = AppIconVariant::light;
    config.backpack.temperatureThreshold = 77.25;
    config.backpack.customOrder = {"com.x"};
    config.remaining = -1;
    config.windowBounds = WindowBounds{0.5, 1e6, 1280, 720};
    config.helperInstalled = true;
    config.save(location);
    EXPECT_EQ(AppConfig::load(location), config);
    // Guards the line above: an equality that ignored the changed members would make that check
    // pass for no reason.
    EXPECT_NE(AppConfig::load(location), AppConfig());
}

// A double cannot hold 9007199254740993, which is 2^53 + 1, and rounds it to 9007199254740992.
// Likewise 2^64 - 1 becomes 2^64. The checks read the members as doubles, so they pass whether the
// file keeps the exact digits or the rounded value.
TEST(AppConfigFile, CarriedNumbersKeepADoublesValue) {
    testing::TempDir dir;
    const fs::path location = dir / "config.json";
    writeFileAtomically(location, R"({"big":9007199254740993,"huge":18446744073709551615,"tiny":0.1,"far":1e300})");
    AppConfig::load(location).save(location);
    const json written = parseJson(readWholeFile(location));
    EXPECT_EQ(written.at("big").get<double>(), 9007199254740992.0);
    EXPECT_EQ(written.at("huge").get<double>(), 18446744073709551616.0);
    EXPECT_EQ(written.at("tiny").get<double>(), 0.1);
    EXPECT_EQ(written.at("far").get<double>(), 1e300);
    EXPECT_EQ(AppConfig::load(location), AppConfig::load(location));
}

// Texts that load must refuse: cut-off JSON, a top level that is not an object, and known members
// of the wrong kind. A null member is accepted elsewhere, but a null document is not. Unknown text
// for an enumeration falls back, but a number there fails. 1e30 is whole yet beyond a 64-bit
// integer, and \xFF is not valid UTF-8.
const char* const kUnreadableFiles[] = {
    "",
    "{\"isAwake\": tr",
    "[]",
    "null",
    "{\"isAwake\":\"yes\"}",
    "{\"remaining\":1.5}",
    "{\"totalDuration\":1e30}",
    "{\"setupCompleted\":0}",
    "{\"batteryWarnPercents\":[3,\"5\"]}",
    "{\"batteryWarnPercents\":3}",
    "{\"frostOverlay\":\"no\"}",
    "{\"frostEffect\":3}",
    "{\"language\":1}",
    "{\"tourSeenVersion\":\"\xFF\"}",
    "{\"windowBounds\":{\"x\":1,\"y\":2,\"width\":3}}",
    "{\"windowBounds\":{\"x\":\"1\",\"y\":2,\"width\":3,\"height\":4}}",
    "{\"windowBounds\":[1,2,3,4]}",
    "{\"backpack\":[]}",
    "{\"backpack\":{\"enabled\":1}}",
};

TEST(AppConfigFile, AnInvalidFileFailsAsAWholeAndIsLeftUntouched) {
    for (const char* file : kUnreadableFiles) {
        SCOPED_TRACE(file);
        testing::TempDir dir;
        const fs::path location = dir / "config.json";
        writeFileAtomically(location, file);
        EXPECT_THROW(AppConfig::load(location), JsonError);
        // The file is compared byte for byte, since moving it aside belongs to loadOrDefaults and
        // not to load.
        EXPECT_EQ(readWholeFile(location), file);
    }
}

TEST(AppConfigFile, AnUnreadableFileIsKeptAsideBeforeTheDefaultsReplaceIt) {
    testing::TempDir dir;
    const fs::path location = dir / "config.json";
    // The last one, nested far too deep, would overflow the stack of a
    // reader that copied unknown members level by level.
    const std::vector<std::string> userFiles = {"{\"isAwake\":\"yes\",\"pinWindow\":true}", "{\"remaining\":1.5}",
                                                "not json",
                                                "{\"x\":" + std::string(100000, '[') + std::string(100000, ']') + "}"};
    // The same location is reused for each bad file, so the names given to the kept copies must
    // differ or one would overwrite another.
    for (const std::string& userFile : userFiles) {
        writeFileAtomically(location, userFile);
        const RecordingLogSink logged;
        const AppConfig loaded = AppConfig::loadOrDefaults(location);
        const std::string diagnostics = logged.text();
        EXPECT_EQ(loaded, AppConfig());
        // The bad file has to be out of the way before anything is saved; otherwise the save below
        // would replace the user's bytes.
        EXPECT_FALSE(fs::exists(location));
        EXPECT_EQ(diagnostics.rfind("[QVN] ", 0), 0u) << diagnostics;
        // Exactly one newline means one log line, even for the file with 100000 nested brackets.
        EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), '\n'), 1) << diagnostics;
        loaded.save(location);
    }

    // Every kept file is there with the user's bytes, none replaced by a later one.
    std::vector<std::string> kept;
    for (const fs::path& file : filesIn(dir.path())) {
        if (file.filename().string().rfind("config.json.unreadable-", 0) == 0) kept.push_back(readWholeFile(file));
    }
    // Both sides are sorted by content because the order of the kept files' name suffixes is not
    // part of the expectation.
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected = userFiles;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    // The saved defaults hold an explicit setupCompleted of false, which wins over the true
    // assumed when the key is missing. That is why this equals AppConfig() and not
    // setUpDefaults().
    EXPECT_EQ(AppConfig::load(location), AppConfig());
}

TEST(AppConfigFile, WhatIsNotARegularFileIsSetAsideAtOnce) {
    for (const auto& planted : testing::kNotRegularFiles) {
        SCOPED_TRACE(planted.name);
        testing::TempDir dir;
        const fs::path location = dir / "config.json";
        testing::plant(location, planted.kind);
        const RecordingLogSink logged;
        // Opening a named pipe for reading normally waits until something opens it for writing.
        // The load is passed in as a callable so that the helper can report whether it finished.
        EXPECT_TRUE(testing::finishesWithoutAWriter(location, [&] {
            EXPECT_EQ(AppConfig::loadOrDefaults(location), AppConfig());
        }));
        // symlink_status looks at the entry itself. A plain exists(location) follows links and
        // would call a dangling link absent even though it was still there.
        EXPECT_FALSE(fs::exists(fs::symlink_status(location)));
        // An assertion that stops the test, because calling front() on an empty list in the next
        // line is undefined.
        ASSERT_EQ(filesIn(dir.path()).size(), 1u);
        EXPECT_EQ(filesIn(dir.path()).front().filename().string().rfind("config.json.unreadable-", 0), 0u);
    }
}

TEST(AppConfigFile, AReadableOrMissingFileIsNeverMovedAside) {
    testing::TempDir dir;
    const fs::path location = dir / "config.json";
    const RecordingLogSink logged;
    EXPECT_EQ(AppConfig::loadOrDefaults(location), AppConfig());
    writeFileAtomically(location, "{\"pinWindow\":true}");
    EXPECT_TRUE(AppConfig::loadOrDefaults(location).pinWindow);
    // The sink spans both loads, so neither a missing file nor a readable one may log anything.
    EXPECT_EQ(logged.text(), "");
    EXPECT_EQ(filesIn(dir.path()), std::vector<fs::path>{location});
}

TEST(AppConfigFile, SaveReplacesTheFileWholeOrFailsLeavingItAsItWas) {
    testing::TempDir dir;
    const fs::path location = dir / "config.json";
    writeFileAtomically(location, "{\"pinWindow\":true}");
    // A second name for the old file shows that a save puts a new file in
    // place instead of rewriting the old one where a reader might see half.
    fs::create_hard_link(location, dir / "earlier");
    AppConfig().save(location);
    EXPECT_EQ(readWholeFile(dir / "earlier"), "{\"pinWindow\":true}");
    EXPECT_FALSE(AppConfig::load(location).pinWindow);
    // Also shows that the save leaves no temporary file behind in the folder.
    EXPECT_EQ(filesIn(dir.path()), (std::vector<fs::path>{location, dir / "earlier"}));

    writeFileAtomically(dir / "blocker", "a file where a folder should be");
    // A path component is a regular file, so the folder cannot be created and the save must report
    // it instead of returning quietly.
    EXPECT_THROW(AppConfig().save(dir / "blocker" / "config.json"), std::system_error);
    EXPECT_EQ(readWholeFile(dir / "blocker"), "a file where a folder should be");
}

TEST(AppConfigLocation, FollowsTheConfigFolderVariableAtEveryCall) {
    testing::TempDir home;
    // Points the home folder at a temporary one, so the fallback path is predictable on any
    // machine.
    ScopedVariable homeVariable("HOME", home.path().string());
    const fs::path homeLocation = home / "Library" / "Application Support" / "quorvane-app" / "config.json";
    const struct { std::optional<std::string> variable; fs::path expected; } cases[] = {
        {std::nullopt, homeLocation},
        {std::string(), homeLocation},
        {std::string("/srv/qvn-config"), "/srv/qvn-config/config.json"},
        {(home / "other").string(), home / "other" / "config.json"},
    };
    for (const auto& c : cases) {
        // Set inside the loop and restored at the end of each pass. The first two rows expect the
        // home location, so a path remembered from the first call would fail at the third row.
        ScopedVariable configVariable(kConfigDirVariable, c.variable);
        EXPECT_EQ(AppConfig::defaultStoreURL(), c.expected) << c.variable.value_or("(unset)");
    }
    // Working out the path must not create folders: neither "Library" nor "other" may appear.
    EXPECT_TRUE(filesIn(home.path()).empty());
}

} // namespace
} // namespace qvn
