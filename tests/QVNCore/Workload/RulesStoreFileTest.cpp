/*
 * Checks how the rules document travels to and from its JSON file. Saving creates missing folders
 * and throws when it cannot. Loading is lenient: a missing or malformed file gives an empty
 * document, and a bad entry is dropped or filled with defaults without affecting its neighbours.
 * Most tests compare whole documents, so a stray rule fails them as surely as a lost one.
 */
#include "QVNCore/Workload/RulesDocument.hpp"

#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/Json.hpp"
#include "support/StoredText.hpp"
#include "support/TempDir.hpp"
#include "support/TextFile.hpp"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

namespace qvn {
namespace {

using testing::TempDir;

TEST(RulesStoreFileTest, SavesSortedPrettyJsonThatSaysVersionOneAndReadsBack) {
    TempDir dir;
    const auto file = dir / "deep" / "folder" / "core-rules.json";
    RulesDocument document;
    // Any number but 1 would do: the file must say 1 whatever the member holds. It is set to 1
    // further down so that the loaded document can compare equal.
    document.version = 7;
    document.rules["com.b"] = {RuleMode::automatic, "Bee", 1700000000123};
    document.rules["com.a"] = {RuleMode::boost, "Ay", 5};
    document.save(file);

    const std::string text = readWholeFile(file);
    // Comparing parsed values ignores spacing and key order, so the layout is checked separately
    // by the text positions below.
    EXPECT_EQ(parseJson(text), parseJson(R"({"version":1,"rules":{
        "com.a":{"mode":"boost","name":"Ay","addedAt":5},
        "com.b":{"mode":"auto","name":"Bee","addedAt":1700000000123}}})"));
    EXPECT_LT(text.find("\"rules\""), text.find("\"version\""));
    EXPECT_LT(text.find("\"addedAt\""), text.find("\"mode\""));
    EXPECT_NE(text.find('\n'), std::string::npos);

    document.version = 1;
    EXPECT_EQ(RulesDocument::load(file), document);
}

TEST(RulesStoreFileTest, AnythingButARulesObjectLoadsAsNoRules) {
    TempDir dir;
    const auto file = dir / "core-rules.json";
    EXPECT_EQ(RulesDocument::load(file), RulesDocument{});
    // The path of a folder stands in for a file that exists but cannot be read as one.
    EXPECT_EQ(RulesDocument::load(dir.path()), RulesDocument{});
    // Brackets nested 100,000 deep could exhaust the stack of a recursive parser. The load has to
    // come back with no rules instead.
    const std::string deep = R"({"rules":{"x":)" + std::string(100000, '[') + std::string(100000, ']') + "}}";
    for (const std::string& text : {std::string(), std::string("{not json"), std::string("[]"), std::string("\"rules\""),
                                   std::string(R"({"version":1})"), std::string(R"({"rules":[]})"),
                                   std::string(R"({"rules":null})"), deep}) {
        testing::writeTextFile(file, text);
        EXPECT_EQ(RulesDocument::load(file), RulesDocument{}) << text.substr(0, 80);
    }
}

TEST(RulesStoreFileTest, EachMemberIsReadOnItsOwn) {
    TempDir dir;
    const auto file = dir / "core-rules.json";
    testing::writeTextFile(file, R"({"version": 9, "extra": true, "rules": {
        "com.array": [],
        "com.nomode": {"name": "No mode"},
        "com.numbermode": {"mode": 1},
        "com.turbo": {"mode": "turbo"},
        "com.upper": {"mode": "Eco"},
        "com.bare": {"mode": "eco"},
        "com.oddname": {"mode": "full", "name": 12, "addedAt": "soon"},
        "com.fraction": {"mode": "auto", "name": "Frac", "addedAt": 1700000000123.9, "colour": "red"},
        "com.huge": {"mode": "boost", "name": "Huge", "addedAt": 1e30}
    }})");
    // An entry without a known mode is dropped, which removes the first five. A missing or
    // non-string name becomes the bundle id, and a time that is no number becomes 0. The fraction
    // 1700000000123.9 is cut to 1700000000123, while 1e30 does not fit 64 bits and becomes 0. The
    // file's version 9 is not carried over.
    const RulesDocument expected{1, {
        {"com.bare", {RuleMode::eco, "com.bare", 0}},
        {"com.oddname", {RuleMode::full, "com.oddname", 0}},
        {"com.fraction", {RuleMode::automatic, "Frac", 1700000000123}},
        {"com.huge", {RuleMode::boost, "Huge", 0}},
    }};
    EXPECT_EQ(RulesDocument::load(file), expected);
}

// The bounds a client is held to, each filled with the characters that
// take most room in the file, still give a file that the next start reads.
TEST(RulesStoreFileTest, TheFullestDocumentTheBoundsAllowLoadsAgain) {
    TempDir dir;
    const auto file = dir / "core-rules.json";
    RulesDocument document;
    for (std::size_t at = 0; at < RulesDocument::maxRules; ++at) {
        // The leading index keeps the ids distinct. Equal ids would overwrite each other in the
        // map and leave fewer than maxRules entries.
        const std::string bundleId = testing::textStoredIn(RulesDocument::maxTextBytes, std::to_string(at) + ".");
        // The smallest 64-bit value is also the longest to write, 19 digits and a minus sign.
        document.rules[bundleId] = {RuleMode::boost, testing::textStoredIn(RulesDocument::maxTextBytes),
                                    std::numeric_limits<std::int64_t>::min()};
    }
    ASSERT_NO_THROW(document.save(file));
    EXPECT_EQ(RulesDocument::read(file), document);
}

TEST(RulesStoreFileTest, SaveFailsWhenTheFolderCannotBeMade) {
    TempDir dir;
    // A plain file holds the name that the folder would need, so the folder cannot be created and
    // save must report it by throwing.
    testing::writeTextFile(dir / "blocker", "a file where the folder should be");
    EXPECT_THROW(RulesDocument{}.save(dir / "blocker" / "core-rules.json"), std::exception);
}

} // namespace
} // namespace qvn
