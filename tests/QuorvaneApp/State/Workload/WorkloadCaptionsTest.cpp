// The captions and help texts of Workload rows, character for character.

#include "QuorvaneApp/State/Workload/WorkloadCaptions.hpp"

#include <gtest/gtest.h>

namespace qvn::WorkloadTab {
namespace {

// The count belongs to this one origin and is separate from the length of the chain, which runs
// from the nearest parent outward.
ProcessOrigin launchedBy(std::string name, std::int64_t count, std::vector<std::string> chain) {
    ProcessOrigin launched;
    launched.name = std::move(name);
    launched.count = count;
    launched.chain = std::move(chain);
    return launched;
}

// Sets the kind explicitly because captionHelp chooses its text by it.
Row binary(std::vector<ProcessOrigin> origins) {
    Row row;
    row.kind = "bin";
    row.origins = std::move(origins);
    return row;
}

TEST(WorkloadTabCaptions, LauncherCaption) {
    // The caption is built from the first origin: the first link of its chain, then its name, then
    // the number of other origins. Three origins give "+2"; the count of 3 and the middle link
    // "login" are left out. If the first link equals the name, or the chain is empty, the name
    // stands alone. That comparison is case-sensitive, so "terminal" and "Terminal" are both
    // shown.
    const struct {
        std::vector<ProcessOrigin> origins;
        const char* caption;
    } cases[] = {
        {{launchedBy("Terminal", 3, {"zsh", "login", "Terminal"}), launchedBy("a", 1, {}), launchedBy("b", 1, {})},
         "via zsh \u00B7 Terminal +2"},
        {{launchedBy("Terminal", 1, {"Terminal"})}, "via Terminal"},
        {{launchedBy("Terminal", 1, {})}, "via Terminal"},
        {{launchedBy("Terminal", 2, {"terminal"}), launchedBy("x", 1, {})}, "via terminal \u00B7 Terminal +1"},
        {{}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(launcherCaption(binary(c.origins)), c.caption);
}

TEST(WorkloadTabCaptions, CaptionHelpByRowKind) {
    // Unlike the caption, the help lists every origin with its count and its full chain. A blank
    // line parts the origins, and an empty chain adds no line, as for cron.
    EXPECT_EQ(captionHelp(binary({launchedBy("Terminal", 3, {"zsh", "login", "Terminal"}), launchedBy("cron", 1, {})})),
              "Terminal \u00D73\nzsh \u2190 login \u2190 Terminal\n\ncron \u00D71");
    EXPECT_EQ(captionHelp(binary({})), "");
    EXPECT_EQ(originsHelp(binary({})), "");

    Row agent;
    agent.kind = "agent";
    agent.agent = AgentSession{};
    agent.agent->projectPath = "/Users/dev/shop";
    agent.agent->rootPid = 4711;
    agent.source = "Terminal";
    EXPECT_EQ(captionHelp(agent), "/Users/dev/shop\nLaunched by Terminal\nRoot pid 4711");
    // An empty path and a missing source each get a substitute text, so the help keeps its three
    // lines.
    agent.agent->projectPath = "";
    agent.source.reset();
    EXPECT_EQ(captionHelp(agent), "no working directory\nLaunched by launchd\nRoot pid 4711");

    Row app;
    app.kind = "app";
    // An app row's help is its bundle identifier alone, so without one the help is empty.
    EXPECT_EQ(captionHelp(app), "");
    app.bundleId = "com.example.mail";
    EXPECT_EQ(captionHelp(app), "com.example.mail");
}

TEST(WorkloadTabCaptions, LiveCoreColours) {
    EXPECT_EQ(liveCoreColor("eco"), palette::teal);
    EXPECT_EQ(liveCoreColor("partial"), palette::orange);
    // The match is exact, so "Eco" and "PARTIAL" fall back to slate like a word that is not known.
    for (const char* other : {"full", "unknown", "Eco", "PARTIAL", ""}) {
        EXPECT_EQ(liveCoreColor(other), palette::slate) << other;
    }
    EXPECT_EQ(liveCoreColor(std::nullopt), palette::slate);
}

TEST(WorkloadTabCaptions, FollowsScopeAndAgentRuleHelp) {
    // With no origin there is no app to name, so the text states the general rule instead.
    EXPECT_EQ(followsLauncherHelp(binary({})),
              "Core rules target an app bundle; a binary inherits its launcher's rule.");
    EXPECT_EQ(followsLauncherHelp(binary({launchedBy("Orca", 1, {})})),
              "This binary inherits the core rule of Orca. Set the rule on that app in Workload; a bundle rule "
              "cannot target a bare binary.");

    EXPECT_EQ(scopeLabel(AgentRuleTarget::Kind::session, AgentHarness::codex), "This session");
    EXPECT_EQ(scopeLabel(AgentRuleTarget::Kind::project, AgentHarness::codex), "This project");
    // Only the harness scope puts the harness name into its label; session and project read the
    // same for each one.
    EXPECT_EQ(scopeLabel(AgentRuleTarget::Kind::harness, AgentHarness::codex), "All Codex");
    EXPECT_EQ(scopeLabel(AgentRuleTarget::Kind::harness, AgentHarness::unknown), "All Unknown");

    // The launcher's name matters for the automatic mode, which depends on the frontmost app. Full
    // ignores it here, and without a name Auto speaks of "the app that launched it".
    EXPECT_EQ(agentRuleHelp(RuleMode::full, "Terminal"),
              "Full \u2014 restore the normal macOS scheduler for this session.");
    EXPECT_EQ(agentRuleHelp(RuleMode::eco, std::nullopt),
              "Eco \u2014 bias this session and all its workers toward efficiency cores.");
    EXPECT_EQ(agentRuleHelp(RuleMode::automatic, "Terminal"),
              "Auto \u2014 Full while Terminal is frontmost, Eco otherwise.");
    EXPECT_EQ(agentRuleHelp(RuleMode::automatic, std::nullopt),
              "Auto \u2014 Full while the app that launched it is frontmost, Eco otherwise.");
    EXPECT_EQ(agentRuleHelp(RuleMode::boost, std::nullopt),
              "Boost \u2014 Full plus the highest QoS tiers for this session. A hint, not a P-core pin.");
}

} // namespace
} // namespace qvn::WorkloadTab
