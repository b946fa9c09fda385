/*
 * Checks how rules are set, changed, removed, saved and loaded, and what each change does at once
 * to running processes. A change is written to the rules file and then applied, either to the pids
 * given or, when none are given, to the running trees of the app. Most tests compare the store's
 * memory, the file read back and the runs recorded by the fake runner, since the three must agree.
 * One test fills a small disk to show that a change which cannot be saved is dropped everywhere.
 */
#include "RulesStoreFixture.hpp"

#include "QVNCore/Support/Json.hpp"
#include "QVNCore/Support/TimeCodec.hpp"
#include "support/PlatformFixture.hpp"
#include "support/SmallDisk.hpp"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <fstream>

namespace qvn {
namespace {

using testing::PolicyRun;

class RulesStoreTest : public testing::RulesStoreFixture {
protected:
    // Leaving pids out lets the store look up the app's running trees. An empty list means no
    // process at all, which tests use to change a rule without any run.
    RuleChangeResult set(const std::string& bundleId, std::optional<std::string> name, RuleMode mode,
                         std::optional<std::vector<pid_t>> pids = std::nullopt) {
        return finish(store().set(bundleId, std::move(name), mode, std::move(pids)));
    }
    bool remove(const std::string& bundleId, std::optional<std::vector<pid_t>> pids = std::nullopt) {
        return finish(store().remove(bundleId, std::move(pids)));
    }
    // A missing file becomes JSON null, so a comparison fails plainly instead of the parse
    // failing.
    nlohmann::json rulesJson() const { return parseJson(fileText(rulesFile()).value_or("null")); }
};

TEST_F(RulesStoreTest, DesiredModeResolvesOnlyAuto) {
    // Being in front matters for an automatic rule alone: full in front, eco behind. The other
    // modes come back unchanged, and without a rule there is no desired mode.
    const struct {
        std::optional<RuleMode> rule;
        bool isFront;
        std::optional<RuleMode> desired;
    } cases[] = {
        {RuleMode::automatic, true, RuleMode::full}, {RuleMode::automatic, false, RuleMode::eco},
        {RuleMode::eco, true, RuleMode::eco},        {RuleMode::full, false, RuleMode::full},
        {RuleMode::boost, false, RuleMode::boost},   {std::nullopt, true, std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RulesStore::desiredMode(c.rule, c.isFront), c.desired);
}

using RulesStoreDefaultsTest = testing::PlatformFixture;

TEST_F(RulesStoreDefaultsTest, FilesSitInTheConfigurationFolder) {
    EXPECT_EQ(RulesStore::defaultRulesURL(), configDir() / "core-rules.json");
    EXPECT_EQ(RulesStore::defaultAppliedURL(), configDir() / "core-applied.json");
}

TEST_F(RulesStoreTest, ANewRuleIsStoredAndDemotesTheRunningTreesAtOnce) {
    addApp("com.editor", 300, {301, 302});
    addApp("com.other", 400, {401});
    // Readings before and after the call bracket the stored time, so the test needs no fixed
    // clock.
    const auto before = millisecondsSince1970(currentSecondsSince1970());
    EXPECT_EQ(set("com.editor", std::nullopt, RuleMode::eco), RuleChangeResult::ok(RuleMode::eco));
    const auto after = millisecondsSince1970(currentSecondsSince1970());

    const auto stored = store().rule("com.editor");
    ASSERT_TRUE(stored);
    // Without a given name the bundle identifier serves as the name.
    EXPECT_EQ(stored->name, "com.editor");
    EXPECT_GE(stored->addedAt, before);
    EXPECT_LE(stored->addedAt, after);
    EXPECT_EQ(RulesDocument::load(rulesFile()), store().document());
    EXPECT_TRUE(store().hasRule("com.editor"));
    EXPECT_FALSE(store().hasRule("com.other"));

    // The root and both helpers run, while the tree of com.other stays untouched.
    const std::vector<PolicyRun> expected{{RuleMode::eco, 300}, {RuleMode::eco, 301}, {RuleMode::eco, 302}};
    EXPECT_EQ(runner->runs, expected);
    EXPECT_EQ(store().lastApplied(), (std::map<pid_t, RuleMode>{
                                         {300, RuleMode::eco}, {301, RuleMode::eco}, {302, RuleMode::eco}}));
    // Both sides are parsed first, so the order of keys and the spacing do not matter.
    EXPECT_EQ(parseJson(*fileText(appliedFile())), parseJson(R"({"300":"eco","301":"eco","302":"eco"})"));
}

TEST_F(RulesStoreTest, ChangingARuleKeepsItsNameAndAgeUnlessANameIsGiven) {
    ASSERT_EQ(set("com.a", "Alpha", RuleMode::eco, std::vector<pid_t>{}), RuleChangeResult::ok(RuleMode::eco));
    // This must be a copy, because the rule it came from is replaced by the changes below.
    const auto first = *store().rule("com.a");

    EXPECT_EQ(set("com.a", std::nullopt, RuleMode::boost), RuleChangeResult::ok(RuleMode::boost));
    EXPECT_EQ(store().rule("com.a"), (AppRule{RuleMode::boost, "Alpha", first.addedAt}));

    EXPECT_EQ(set("com.a", "Renamed", RuleMode::full), RuleChangeResult::ok(RuleMode::full));
    EXPECT_EQ(store().rule("com.a"), (AppRule{RuleMode::full, "Renamed", first.addedAt}));
    EXPECT_EQ(RulesDocument::load(rulesFile()).rules.at("com.a"), (AppRule{RuleMode::full, "Renamed", first.addedAt}));
}

TEST_F(RulesStoreTest, EachModeIsAppliedToTheGivenPidsOnly) {
    addApp("com.a", 300);
    // An automatic rule applies eco at once, because set() is not told which app is in front. The
    // next tick corrects that if need be.
    const struct {
        RuleMode mode;
        RuleMode applied;
    } cases[] = {{RuleMode::full, RuleMode::full},
                 {RuleMode::boost, RuleMode::boost},
                 {RuleMode::eco, RuleMode::eco},
                 {RuleMode::automatic, RuleMode::eco}};
    for (const auto& c : cases) {
        runner->runs.clear();
        // Duplicates run once; pid 1, this program and its parent never run.
        const std::vector<pid_t> pids{501, 1, 501, ::getpid(), ::getppid(), 0};
        EXPECT_EQ(set("com.a", std::nullopt, c.mode, pids), RuleChangeResult::ok(c.mode));
        // The last two cases both apply eco to 501, and it runs both times: an explicit change is
        // carried out even when the recorded mode is already the same. Pid 300 stays out because a
        // list was given.
        EXPECT_EQ(runner->runs, (std::vector<PolicyRun>{{c.applied, 501}})) << toString(c.mode);
    }
}

TEST_F(RulesStoreTest, AnEmptyBundleIdentifierChangesNothing) {
    // An app with an empty identifier is running, so a rule wrongly accepted for it would show up
    // as a run.
    addApp("", 300);
    EXPECT_EQ(set("", "Nameless", RuleMode::eco), RuleChangeResult::invalid());
    EXPECT_TRUE(store().document().rules.empty());
    EXPECT_TRUE(runner->runs.empty());
    EXPECT_FALSE(std::filesystem::exists(rulesFile()));
}

// A change the disk refused is not made: enforcing it until quit, or
// writing it with the next change of another rule, would act on a rule the
// user was told was not saved.
TEST_F(RulesStoreTest, AChangeTheFullDiskRefusedIsNeitherKeptNorApplied) {
    const testing::SmallDisk disk(rulesFile().parent_path());
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small file system needs root";
    addApp("com.a", 300);
    addApp("com.b", 400);
    ASSERT_EQ(set("com.a", "A", RuleMode::eco, std::vector<pid_t>{}), RuleChangeResult::ok(RuleMode::eco));
    // Taken before the disk fills, this is the state every refused change has to leave behind.
    const RulesState saved = store().state();
    disk.fill();

    EXPECT_EQ(set("com.b", "B", RuleMode::eco), RuleChangeResult::invalid());
    EXPECT_EQ(set("com.a", "A", RuleMode::full), RuleChangeResult::invalid());
    // A refused removal also gives no pid back: 300 must not get full while its eco rule still
    // stands.
    EXPECT_FALSE(remove("com.a", std::vector<pid_t>{300}));
    EXPECT_EQ(store().state(), saved);
    EXPECT_TRUE(runner->runs.empty());
    ASSERT_TRUE(store().saveFailure());
    EXPECT_EQ(store().lastError(), store().saveFailure());

    disk.empty();
    // A change writes the whole document, so this save would expose anything left over from the
    // refused ones. It succeeds, clears the failure, and the file holds com.a still at eco and no
    // com.b.
    ASSERT_EQ(set("com.c", "C", RuleMode::full, std::vector<pid_t>{}), RuleChangeResult::ok(RuleMode::full));
    EXPECT_FALSE(store().saveFailure());
    const nlohmann::json rules = rulesJson()["rules"];
    EXPECT_TRUE(rules.contains("com.a") && rules.contains("com.c")) << rules.dump();
    EXPECT_FALSE(rules.contains("com.b")) << rules.dump();
    EXPECT_EQ(rules["com.a"]["mode"], "eco");
}

TEST_F(RulesStoreTest, RemoveGivesTheGivenPidsFullAndForgetsTheRule) {
    ASSERT_EQ(set("com.a", "A", RuleMode::eco, std::vector<pid_t>{300}), RuleChangeResult::ok(RuleMode::eco));
    runner->runs.clear();

    // 301 was never demoted by this store but gets full all the same, because the caller named it.
    EXPECT_TRUE(remove("com.a", std::vector<pid_t>{300, 301}));
    EXPECT_FALSE(store().hasRule("com.a"));
    EXPECT_EQ(rulesJson(), parseJson(R"({"version":1,"rules":{}})"));
    EXPECT_EQ(runner->runs, (std::vector<PolicyRun>{{RuleMode::full, 300}, {RuleMode::full, 301}}));
    // Only eco pids are listed, so two pids at full leave an empty object.
    EXPECT_EQ(parseJson(*fileText(appliedFile())), nlohmann::json::object());
}

TEST_F(RulesStoreTest, RemovingAnAbsentRuleTouchesNothing) {
    // Removing a rule that does not exist succeeds, yet the given pid is not run and no rules file
    // is created.
    EXPECT_TRUE(remove("com.none", std::vector<pid_t>{300}));
    EXPECT_TRUE(runner->runs.empty());
    EXPECT_FALSE(std::filesystem::exists(rulesFile()));
}

TEST_F(RulesStoreTest, AFileWithUnusableMembersIsRewrittenWithoutThemOnTheNextChange) {
    std::filesystem::create_directories(rulesFile().parent_path());
    // The rule with the unknown mode is dropped on loading. com.keep lacks a name and an age, so
    // it gets its identifier and 0.
    std::ofstream(rulesFile()) << R"({"version": 4, "rules": {
        "com.turbo": {"mode": "turbo", "name": "T", "addedAt": 1},
        "com.keep": {"mode": "eco"},
        "com.gone": {"mode": "full", "name": "Gone", "addedAt": 2}}})";
    // Loading alone does not rewrite the file. This removal does, and the version becomes 1
    // whatever the file said before.
    EXPECT_TRUE(remove("com.gone"));
    EXPECT_EQ(rulesJson(), parseJson(R"({"version":1,"rules":{
        "com.keep":{"mode":"eco","name":"com.keep","addedAt":0}}})"));
}

TEST_F(RulesStoreTest, StateListsTheRulesOldestFirst) {
    std::filesystem::create_directories(rulesFile().parent_path());
    std::ofstream(rulesFile()) << R"({"rules": {
        "com.a": {"mode": "eco", "name": "A", "addedAt": 30},
        "com.b": {"mode": "auto", "name": "B", "addedAt": 10},
        "com.c": {"mode": "boost", "name": "C", "addedAt": 20}}})";
    // The order follows addedAt, 10 then 20 then 30, and not the identifiers, which would put
    // com.a first.
    const RulesState expected{{
        {"com.b", "B", RuleMode::automatic, 10},
        {"com.c", "C", RuleMode::boost, 20},
        {"com.a", "A", RuleMode::eco, 30},
    }};
    EXPECT_EQ(store().state(), expected);
    EXPECT_TRUE(runner->runs.empty());
    // Reading the state enforces nothing: demoting is left to a tick or a change.
    EXPECT_FALSE(std::filesystem::exists(appliedFile()));
}

} // namespace
} // namespace qvn
