/*
 * Tests the pure decisions behind agent rules, with sessions, rules and intents built in memory
 * and no store or process involved. For one session, match looks for a rule, declaration looks for
 * an intent, and resolve turns the automatic mode into full or eco by asking for the frontmost
 * app. Both searches go from the narrowest scope to the widest, and within the project scope the
 * longest folder wins. The last tests cover the order in which rules are listed and how a state
 * row combines a match with a declaration.
 */
#include "QVNCore/Agents/AgentRuleMatching.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

using namespace AgentRuleMatching;

// The id and the root pid are fixed because the tables below refer to them: session rules by
// 42:1700000000, intents by pid 42.
AgentSession sessionIn(std::string projectPath, AgentHarness harness = AgentHarness::claude) {
    AgentSession session;
    session.id = "42:1700000000";
    session.rootPid = 42;
    session.harness = harness;
    session.projectPath = std::move(projectPath);
    return session;
}

// The strings are taken as they are, so callers write them in canonical form. Only the listing
// test needs a time.
AgentRule rule(const char* target, const char* value, RuleMode mode, std::int64_t addedAt = 0) {
    return {target, value, mode, addedAt};
}

TEST(AgentRuleMatching, SessionThenLongestProjectThenHarness) {
    // The map is keyed by session id, and the rule repeats that id as its value.
    const SessionRules own{{"42:1700000000", rule("session", "42:1700000000", RuleMode::boost)}};
    // Each case offers rules that would win if the ranking were wrong. For /code/app/src both
    // /code and /code/app cover, and the longer one gives the result even though a harness rule
    // fits as well. The match carries automatic unchanged, since turning it into a real mode is
    // left to resolve.
    const struct {
        const char* name;
        AgentSession session;
        SessionRules sessionRules;
        std::vector<AgentRule> rules;
        std::optional<AgentRuleMatch> expected;
    } cases[] = {
        {"the session's own rule beats project and harness", sessionIn("/code/app"), own,
         {rule("project", "/code/app", RuleMode::eco), rule("harness", "claude", RuleMode::full)},
         AgentRuleMatch{AgentRuleTarget::session("42:1700000000"), RuleMode::boost}},
        {"the longest covering folder", sessionIn("/code/app/src"), {},
         {rule("project", "/code", RuleMode::eco), rule("project", "/code/app", RuleMode::automatic),
          rule("harness", "claude", RuleMode::full)},
         AgentRuleMatch{AgentRuleTarget::project("/code/app"), RuleMode::automatic}},
        {"a folder is no prefix of a longer name", sessionIn("/code/application"), {},
         {rule("project", "/code/app", RuleMode::eco)}, std::nullopt},
        {"an empty project path matches no project rule", sessionIn(""), {},
         {rule("project", "/", RuleMode::eco)}, std::nullopt},
        {"the harness when no folder covers", sessionIn("/other", AgentHarness::codex), {},
         {rule("project", "/code", RuleMode::eco), rule("harness", "claude", RuleMode::full),
          rule("harness", "codex", RuleMode::boost)},
         AgentRuleMatch{AgentRuleTarget::harness("codex"), RuleMode::boost}},
        {"a rule for another session", sessionIn("/x"), {{"7:1", rule("session", "7:1", RuleMode::eco)}}, {},
         std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(match(c.session, c.sessionRules, AgentRuleDocument{1, c.rules}), c.expected) << c.name;
    }
}

TEST(AgentRuleMatching, EquallyLongFoldersKeepTheFirstInDocumentOrder) {
    // Two spellings of one folder cannot both be stored, so equal lengths
    // come from folders of the same depth: only one of them can cover.
    const AgentRuleDocument document{1, {rule("project", "/a/bb", RuleMode::eco), rule("project", "/a", RuleMode::full),
                                         rule("project", "/a/bb", RuleMode::boost)}};
    // All three folders cover the session. /a loses by length, and of the two /a/bb entries the
    // first gives eco, so an equally long later one must not replace it.
    EXPECT_EQ(match(sessionIn("/a/bb/c"), {}, document),
              (AgentRuleMatch{AgentRuleTarget::project("/a/bb"), RuleMode::eco}));
}

// An intent made here names no session yet. The helpers below each add one scope and return the
// changed copy, so the calls can be nested.
AgentIntent intent(const char* id, std::int64_t createdAt, RuleMode mode = RuleMode::eco) {
    AgentIntent made;
    made.id = id;
    made.createdAt = createdAt;
    made.mode = mode;
    return made;
}

AgentIntent withPid(AgentIntent made, std::int32_t pid) {
    made.rootPid = pid;
    return made;
}
AgentIntent withProject(AgentIntent made, const char* project) {
    made.project = project;
    return made;
}
AgentIntent withHarness(AgentIntent made, const char* harness) {
    made.harness = harness;
    return made;
}

TEST(AgentRuleMatching, DeclarationsByRootPidThenProjectThenHarness) {
    // Listed as the intents reader lists them: by creation time, then id.
    const struct {
        const char* name;
        std::vector<AgentIntent> intents;
        // The id that should win, if one does. Scope ranks before age: pid 42 at time 10 beats a
        // project at 20, and /code/app at 10 beats /code at 20. The time decides between intents
        // for the same pid or the same folder, and on a tie the entry listed first stays.
        std::optional<std::string> expectedId;
    } cases[] = {
        {"the root pid beats a newer project intent",
         {withPid(intent("a", 10), 42), withProject(intent("b", 20), "/code/app")},
         "a"},
        {"the newest for the root pid", {withPid(intent("a", 10), 42), withPid(intent("b", 20), 42)}, "b"},
        {"the newer of two for one project",
         {withProject(intent("a", 10), "/code/app"), withProject(intent("b", 20), "/code/app")},
         "b"},
        {"equal times: the smaller id",
         {withProject(intent("a", 10), "/code/app"), withProject(intent("b", 10), "/code/app")},
         "a"},
        {"the longer folder even when older",
         {withProject(intent("a", 10), "/code/app"), withProject(intent("b", 20), "/code")},
         "a"},
        {"a project intent beats a newer harness intent",
         {withProject(intent("a", 10), "/code"), withHarness(intent("b", 20), "claude")},
         "a"},
        {"the harness last", {withHarness(intent("a", 10), "claude"), withHarness(intent("b", 20), "codex")}, "a"},
        {"nothing that names the session",
         {withPid(intent("a", 10), 7), withProject(intent("b", 10), "/code/application"),
          withHarness(intent("c", 10), "codex")},
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto chosen = declaration(sessionIn("/code/app/src"), c.intents);
        // Comparing ids alone is enough, because they are unique within each case.
        EXPECT_EQ(chosen ? std::optional(chosen->id) : std::nullopt, c.expectedId) << c.name;
    }
    // The root folder covers every absolute path, but an empty path is not one, so a session whose
    // folder is unknown must not be caught by it.
    EXPECT_EQ(declaration(sessionIn(""), {withProject(intent("a", 10), "/")}), std::nullopt)
        << "an empty project path matches no project intent";
}

TEST(AgentRuleMatching, AutoIsFullOnlyWhileTheLaunchingAppIsInFront) {
    AgentSession session = sessionIn("/code");
    session.sourceBundleId = "com.apple.Terminal";
    int asked = 0;
    // Builds a fresh callback for each call. The answer is copied into it while the counter is
    // shared, so asked adds up over the whole test.
    const auto front = [&](std::optional<std::string> bundle) {
        return FrontmostBundle([&asked, bundle] {
            ++asked;
            return bundle;
        });
    };
    EXPECT_EQ(resolve(RuleMode::automatic, session, front("com.apple.Terminal")), RuleMode::full);
    // The names differ only in the case of one letter, which is enough to make them different
    // apps.
    EXPECT_EQ(resolve(RuleMode::automatic, session, front("com.apple.terminal")), RuleMode::eco);
    EXPECT_EQ(resolve(RuleMode::automatic, session, front(std::nullopt)), RuleMode::eco);
    EXPECT_EQ(asked, 3);
    // A fixed mode passes straight through. The count checked at the end shows that the front app
    // was not asked here either.
    EXPECT_EQ(resolve(RuleMode::boost, session, front("x")), RuleMode::boost);
    // Now both sides are missing. Two absent values would compare equal, yet that must not be
    // taken for the launching app being in front, so the result is eco.
    session.sourceBundleId.reset();
    EXPECT_EQ(resolve(RuleMode::automatic, session, front(std::nullopt)), RuleMode::eco);
    EXPECT_EQ(asked, 3) << "nothing to compare: the front app is not asked";
}

TEST(AgentRuleMatching, RulesAreListedByTimeThenTargetThenValue) {
    const SessionRules sessionRules{{"9:1", rule("session", "9:1", RuleMode::eco, 5)}};
    const AgentRuleDocument document{1,
                                     {rule("project", "/b", RuleMode::eco, 5), rule("project", "/a", RuleMode::eco, 5),
                                      rule("harness", "codex", RuleMode::eco, 5),
                                      rule("harness", "claude", RuleMode::eco, 1)}};
    // The rule at time 1 comes first. The other four share time 5, so the target name decides next
    // (harness, project, session) and then the value, which puts /a before /b against document
    // order. Session rules are sorted in with the stored ones.
    const std::vector<AgentRule> expected{
        rule("harness", "claude", RuleMode::eco, 1), rule("harness", "codex", RuleMode::eco, 5),
        rule("project", "/a", RuleMode::eco, 5), rule("project", "/b", RuleMode::eco, 5),
        rule("session", "9:1", RuleMode::eco, 5)};
    EXPECT_EQ(sortedRules(sessionRules, document), expected);
}

TEST(AgentRulesState, RowsSayModeTaskStateAndLease) {
    // With neither a match nor a declaration the row has no mode at all, while its task state
    // falls back to running.
    AgentRulesState::SessionRow row{sessionIn("/code"), std::nullopt, std::nullopt};
    EXPECT_EQ(row.effectiveMode(), std::nullopt);
    EXPECT_EQ(row.taskState(), AgentTaskState::running);
    EXPECT_FALSE(row.holdsWakeLease());

    row.declaration = intent("a", 1, RuleMode::eco);
    row.declaration->wakeLease = true;
    EXPECT_EQ(row.effectiveMode(), RuleMode::eco);
    // The wakeLease flag is set for all four states, so the state alone makes the difference: a
    // lease is held while running or waiting for a resource, and not while waiting for the user or
    // finished.
    const std::pair<AgentTaskState, bool> leases[] = {{AgentTaskState::running, true},
                                                      {AgentTaskState::waitingResource, true},
                                                      {AgentTaskState::waitingUser, false},
                                                      {AgentTaskState::finished, false}};
    for (const auto& [state, holds] : leases) {
        row.declaration->state = state;
        EXPECT_EQ(row.taskState(), state);
        EXPECT_EQ(row.holdsWakeLease(), holds) << toString(state);
    }
    // The state goes back to one that holds a lease, so the cleared flag is the only thing left
    // that can deny it.
    row.declaration->state = AgentTaskState::running;
    row.declaration->wakeLease = false;
    EXPECT_FALSE(row.holdsWakeLease());

    row.match = AgentRuleMatch{AgentRuleTarget::harness("claude"), RuleMode::automatic};
    EXPECT_EQ(row.effectiveMode(), RuleMode::automatic) << "a rule wins, and auto stays auto";
    EXPECT_EQ(row.id(), "42:1700000000");
}

} // namespace
} // namespace qvn
