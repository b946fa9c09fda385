/*
 * Checks the stored form of agent rules from both sides: what loading accepts, repairs or drops,
 * and the exact text that saving writes. Most tests write a JSON text into a temporary folder,
 * load it and compare the whole document, so an unexpected extra rule fails as surely as a missing
 * one. Loading is lenient and ends in an empty document at worst, with a separate flag for content
 * that was lost. The direct JSON conversion of a single rule, tested last, is strict and throws
 * instead.
 */
#include "QVNCore/Agents/AgentRuleDocument.hpp"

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

// Each call overwrites the same file, so one temporary folder can serve a whole table of cases.
AgentRuleDocument loadText(const TempDir& dir, const std::string& text) {
    const auto file = dir / "agent-rules.json";
    testing::writeTextFile(file, text);
    return AgentRuleDocument::load(file);
}

// Elements go in verbatim between the brackets, so a case can pass malformed ones.
std::string rulesFile(const std::string& elements) { return R"({"version":1,"rules":[)" + elements + "]}"; }

TEST(AgentRuleDocument, AnythingButARulesObjectLoadsAsNoRulesAndIsReportedUnusable) {
    TempDir dir;
    const auto file = dir / "agent-rules.json";
    EXPECT_EQ(AgentRuleDocument::loadReporting(file).unusable, false) << "a missing file is no loss";
    EXPECT_EQ(AgentRuleDocument::load(file), AgentRuleDocument{});
    // The last text holds a good rule beside a bare string. The good rule is not rescued: the
    // document comes back empty, and the flag is what tells a caller that the file held something.
    for (const char* text : {"", "{not json", "[]", "{}", R"({"version":1})", R"({"rules":{}})",
                             R"({"rules":[{"target":"project","value":"/a","mode":"eco","addedAt":1},"x"]})"}) {
        testing::writeTextFile(file, text);
        const auto loaded = AgentRuleDocument::loadReporting(file);
        EXPECT_EQ(loaded.document, AgentRuleDocument{}) << text;
        EXPECT_TRUE(loaded.unusable) << text;
    }
    // An empty list loads as the same empty document as the texts above, but nothing was lost, so
    // the flag must stay off.
    testing::writeTextFile(file, R"({"rules":[]})");
    EXPECT_FALSE(AgentRuleDocument::loadReporting(file).unusable);
}

TEST(AgentRuleDocument, ElementsAreReadOneByOne) {
    const struct {
        const char* name;
        std::string element;
        // No value means that the element yields no rule. Target, value and mode must all be right
        // for a rule to be kept, whereas a bad addedAt costs only the time: -7.9 is cut toward
        // zero to -7, while text, a missing key and 1e30, which does not fit 64 bits, give 0.
        std::optional<AgentRule> expected;
    } cases[] = {
        {"project", R"({"target":"project","value":"/code/app","mode":"eco","addedAt":5})",
         AgentRule{"project", "/code/app", RuleMode::eco, 5}},
        {"harness", R"({"target":"harness","value":"codex","mode":"boost","addedAt":5})",
         AgentRule{"harness", "codex", RuleMode::boost, 5}},
        {"auto", R"({"target":"harness","value":"claude","mode":"auto","addedAt":5})",
         AgentRule{"harness", "claude", RuleMode::automatic, 5}},
        {"session targets are never read", R"({"target":"session","value":"1:2","mode":"eco","addedAt":5})",
         std::nullopt},
        {"capitalised target", R"({"target":"Project","value":"/a","mode":"eco","addedAt":5})", std::nullopt},
        {"capitalised mode", R"({"target":"project","value":"/a","mode":"Eco","addedAt":5})", std::nullopt},
        {"unknown mode", R"({"target":"project","value":"/a","mode":"slow","addedAt":5})", std::nullopt},
        {"numeric value", R"({"target":"project","value":7,"mode":"eco","addedAt":5})", std::nullopt},
        {"no mode", R"({"target":"project","value":"/a","addedAt":5})", std::nullopt},
        {"empty element", "{}", std::nullopt},
        {"canonical project", R"({"target":"project","value":" /code/app/ ","mode":"eco","addedAt":5})",
         AgentRule{"project", "/code/app", RuleMode::eco, 5}},
        {"project of blanks", R"({"target":"project","value":"  ","mode":"eco","addedAt":5})", std::nullopt},
        {"harness in lower case", R"({"target":"harness","value":"CoDex","mode":"eco","addedAt":5})",
         AgentRule{"harness", "codex", RuleMode::eco, 5}},
        {"an unknown harness stays", R"({"target":"harness","value":"aider","mode":"eco","addedAt":5})",
         AgentRule{"harness", "aider", RuleMode::eco, 5}},
        {"fraction truncated", R"({"target":"harness","value":"codex","mode":"eco","addedAt":-7.9})",
         AgentRule{"harness", "codex", RuleMode::eco, -7}},
        {"text time", R"({"target":"harness","value":"codex","mode":"eco","addedAt":"5"})",
         AgentRule{"harness", "codex", RuleMode::eco, 0}},
        {"no time", R"({"target":"harness","value":"codex","mode":"eco"})",
         AgentRule{"harness", "codex", RuleMode::eco, 0}},
        {"time beyond 64 bits", R"({"target":"harness","value":"codex","mode":"eco","addedAt":1e30})",
         AgentRule{"harness", "codex", RuleMode::eco, 0}},
    };
    const TempDir dir;
    for (const auto& c : cases) {
        const AgentRuleDocument document = loadText(dir, rulesFile(c.element));
        // A dropped element leaves an empty list, so one comparison serves both kinds of case.
        const AgentRuleDocument expected{1, c.expected ? std::vector{*c.expected} : std::vector<AgentRule>{}};
        EXPECT_EQ(document, expected) << c.name;
    }
}

TEST(AgentRuleDocument, ALaterElementForTheSameTargetTakesTheFirstPosition) {
    const TempDir dir;
    // Duplicates are recognised after the values are normalised: /code/app/ equals /code/app and
    // CLAUDE equals claude, so four elements leave two rules. Mode and time come from the later
    // element (boost at 3, full at 4), the position from the earlier one. The stored version 42 is
    // read as 1.
    const AgentRuleDocument document = loadText(dir, R"({"version":42,"rules":[
        {"target":"project","value":"/code/app","mode":"eco","addedAt":1},
        {"target":"harness","value":"claude","mode":"eco","addedAt":2},
        {"target":"project","value":"/code/app/","mode":"boost","addedAt":3},
        {"target":"harness","value":"CLAUDE","mode":"full","addedAt":4}]})");
    const AgentRuleDocument expected{1, {{"project", "/code/app", RuleMode::boost, 3},
                                         {"harness", "claude", RuleMode::full, 4}}};
    EXPECT_EQ(document, expected);
}

TEST(AgentRuleDocument, SavesOnlyProjectAndHarnessRulesSortedAndPretty) {
    const TempDir dir;
    // Neither folder exists yet, so save has to create the parents itself.
    const auto file = dir / "new" / "folder" / "agent-rules.json";
    // The session rule and the version 7 must not reach the file. The sorting concerns the keys
    // within each object: the rules keep document order, with project ahead of harness despite its
    // later time.
    AgentRuleDocument document{7, {{"session", "12:34", RuleMode::eco, 1},
                                   {"project", "/code/app", RuleMode::automatic, 1700000000123},
                                   {"harness", "codex", RuleMode::boost, 9}}};
    document.save(file);
    // Compared as text and not as parsed JSON, so key order, indentation and the final newline
    // count too.
    EXPECT_EQ(readWholeFile(file), R"({
  "rules": [
    {
      "addedAt": 1700000000123,
      "mode": "auto",
      "target": "project",
      "value": "/code/app"
    },
    {
      "addedAt": 9,
      "mode": "boost",
      "target": "harness",
      "value": "codex"
    }
  ],
  "version": 1
}
)");
    // Takes out the session rule, which stands first, and resets the version, so that the copy in
    // memory equals what the file can give back.
    document.rules.erase(document.rules.begin());
    document.version = 1;
    EXPECT_EQ(AgentRuleDocument::load(file), document);

    AgentRuleDocument{}.save(file);
    EXPECT_EQ(parseJson(readWholeFile(file)), parseJson(R"({"rules":[],"version":1})"));
}

// As for app rules: the most a client may store, in the characters that take
// most room in the file, loads again as it was saved.
TEST(AgentRuleDocument, TheFullestDocumentTheBoundsAllowLoadsAgain) {
    const TempDir dir;
    const auto file = dir / "agent-rules.json";
    AgentRuleDocument document;
    for (std::size_t at = 0; at < AgentRuleDocument::maxRules; ++at) {
        // The index makes every folder different. Equal values would be merged on loading and
        // leave fewer than maxRules.
        const std::string folder = testing::textStoredIn(AgentRuleDocument::maxValueBytes, "/p" + std::to_string(at) + "/");
        // The smallest 64-bit number is also the longest to write, with 19 digits and a sign.
        document.rules.push_back({"project", folder, RuleMode::boost, std::numeric_limits<std::int64_t>::min()});
    }
    ASSERT_NO_THROW(document.save(file));
    const AgentRuleDocument::Loaded loaded = AgentRuleDocument::loadReporting(file);
    EXPECT_FALSE(loaded.unusable);
    EXPECT_EQ(loaded.document, document);
}

TEST(AgentRule, KeyedFormNeedsAllFourKeys) {
    const AgentRule rule{"project", "/code/app", RuleMode::automatic, 12};
    const nlohmann::json json = rule;
    EXPECT_EQ(json, parseJson(R"({"target":"project","value":"/code/app","mode":"auto","addedAt":12})"));
    EXPECT_EQ(json.get<AgentRule>(), rule);
    for (const char* key : {"target", "value", "mode", "addedAt"}) {
        nlohmann::json partial = json;
        // One key goes at a time from a fresh copy, so each key is shown to be required by itself.
        // That includes addedAt, which document loading would replace by 0.
        partial.erase(key);
        EXPECT_THROW(partial.get<AgentRule>(), JsonError) << key;
    }
}

} // namespace
} // namespace qvn
