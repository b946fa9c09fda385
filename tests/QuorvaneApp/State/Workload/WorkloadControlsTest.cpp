// The Core cell and the row actions: which controls a row gets, the rule
// menus and chips with their actions, the scope picker and the action pair.

#include "QuorvaneApp/State/Workload/WorkloadCoreCell.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRowActions.hpp"

#include "WorkloadTabFixtures.hpp"

#include <gtest/gtest.h>

namespace qvn::WorkloadTab {
namespace {

using fixtures::agentRow;
using fixtures::agentSession;
using fixtures::appRow;

// Builds a binary row from an app row by clearing the bundle identifier and changing the kind. An
// empty origin means a row with no known launcher.
Row binaryFrom(std::string origin) {
    Row row = appRow("helper", "");
    row.bundleId.reset();
    row.kind = "bin";
    if (!origin.empty()) row.origins = {{origin, "app", {}, 1, {}}};
    return row;
}

TEST(WorkloadTabCoreCell, ControlsByRowAndWidth) {
    Inputs inputs;
    // Foo is the only running app, which is what later separates a launcher whose rule can be set
    // from one like zsh.
    inputs.runningApps = {{"com.example.foo", "Foo", 2, "/A/Foo.app"}};
    const Row agent = agentRow(agentSession("1:1", AgentHarness::codex, "/w/shop"));
    const Row app = appRow("Mail", "com.example.mail");
    // 599.5 and 600 lie on either side of the limit, which counts as wide. Width decides between
    // chips and a menu for agents and apps, but makes no difference to binaries.
    for (const double width : {599.5, 600.0}) {
        const bool wide = width >= 600;
        EXPECT_EQ(ruleControls(agent, inputs, width), wide ? RuleControls::agentChips : RuleControls::agentMenu);
        EXPECT_EQ(ruleControls(app, inputs, width), wide ? RuleControls::appChips : RuleControls::appMenu);
        // A binary gets a menu when its origin's name is found among the running apps, since the
        // rule can then be set on that app. Otherwise it gets a plain note.
        EXPECT_EQ(ruleControls(binaryFrom("Foo"), inputs, width), RuleControls::followsMenu);
        EXPECT_EQ(ruleControls(binaryFrom("zsh"), inputs, width), RuleControls::followsNote);
    }
    EXPECT_EQ(followsText(binaryFrom("")), "app rule");
    EXPECT_EQ(followsText(binaryFrom("zsh")), "follows zsh");
}

TEST(WorkloadTabCoreCell, LiveBadge) {
    Row row = appRow("Mail", "m");
    // An empty live state still gives a badge, with a dash in place of the value.
    row.liveCore.reset();
    EXPECT_EQ(liveBadge(row).text, "live \u2014");
    EXPECT_EQ(liveBadge(row).colour, palette::slate);
    row.liveCore = "eco";
    EXPECT_EQ(liveBadge(row).text, "live eco");
    EXPECT_EQ(liveBadge(row).colour, palette::teal);
}

// The binary has no rule of its own, so its menu shows and changes the launcher's: the actions
// carry Foo's bundle identifier, while the helper's name appears only in the accessibility label.
TEST(WorkloadTabCoreCell, FollowsLauncherMenuSteersTheLauncher) {
    Inputs inputs;
    inputs.runningApps = {{"com.example.foo", "Foo", 2, "/A/Foo.app"}};
    const Row binary = binaryFrom("Foo");
    auto menu = followsLauncherMenu(binary, inputs);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->label, verbatim("follows Foo"));
    EXPECT_EQ(menu->labelColour, palette::slate);
    // With no rule stored for the launcher, the last item is the checked one and the label says
    // "follows".
    EXPECT_TRUE(menu->items.back().checked) << "Default";

    inputs.rulesState.rules = {{"com.example.foo", "Foo", RuleMode::eco, 0}};
    // The menu is a value built from the inputs, so it must be built again after the rules change.
    menu = followsLauncherMenu(binary, inputs);
    EXPECT_EQ(menu->label, verbatim("Foo: Eco"));
    EXPECT_EQ(menu->labelColour, palette::cream);
    // Must hold before the fixed indexes below: Eco is item 1, Auto item 2 and Default item 5.
    ASSERT_EQ(menu->items.size(), 6u);
    std::vector<bool> checks;
    for (const MenuItem& item : menu->items) checks.push_back(item.checked);
    EXPECT_EQ(checks, (std::vector<bool>{false, true, false, false, false, false}));
    EXPECT_EQ(menu->items[2].title, verbatim("Auto"));
    EXPECT_EQ(menu->items[2].action, WorkloadAction{(Act::SetRule{"com.example.foo", "Foo", RuleMode::automatic})});
    EXPECT_EQ(menu->items[5].action, WorkloadAction{Act::RemoveRule{"com.example.foo"}});
    EXPECT_EQ(menu->accessibilityLabel, uiKey("Core rule for %1, inherited by %2", {"Foo", "helper"}));
    EXPECT_TRUE(menu->enabled);
    // zsh is not among the running apps, so there is no bundle to put a rule on and no menu is
    // returned.
    EXPECT_FALSE(followsLauncherMenu(binaryFrom("zsh"), inputs));
}

TEST(WorkloadTabCoreCell, CompactMenusAndTheirBusyKeys) {
    Row app = appRow("Mail", "com.example.mail");
    RuleMenu menu = appRuleMenu(app);
    EXPECT_EQ(menu.label, uiKey("Default"));
    EXPECT_EQ(menu.items.back().title, uiKey("Default"));
    EXPECT_EQ(menu.items.back().action, WorkloadAction{Act::RemoveRule{"com.example.mail"}})
        << "Default asks for removal even without a rule";
    app.rule = RuleMode::boost;
    menu = appRuleMenu(app);
    EXPECT_EQ(menu.label, verbatim("Boost"));
    EXPECT_TRUE(menu.items[3].checked);
    EXPECT_TRUE(menu.enabled);

    const AgentSession session = agentSession("1:1", AgentHarness::codex, "/w/shop");
    Row agent = agentRow(session);
    ViewState view;
    // Agent menus are disabled by the "agentRules" key alone; "rules" and "memory" being busy
    // leaves them enabled.
    EXPECT_FALSE(agentRuleMenu(agent, view, {"agentRules"}).enabled);
    EXPECT_TRUE(agentRuleMenu(agent, view, {"rules", "memory"}).enabled);
    // With no scope picked, the action targets this session.
    EXPECT_EQ(agentRuleMenu(agent, view, {}).items[1].action,
              WorkloadAction{(Act::SetAgentRule{AgentRuleTarget::session("1:1"), RuleMode::eco})});
    // A scope picked for this session id redirects the removal too, so Default removes the
    // project's rule and not the session's.
    view.agentScopes["1:1"] = AgentRuleTarget::project("/w/shop");
    EXPECT_EQ(agentRuleMenu(agent, view, {}).items.back().action,
              WorkloadAction{Act::RemoveAgentRule{AgentRuleTarget::project("/w/shop")}});
}

TEST(WorkloadTabCoreCell, ScopePicker) {
    const AgentSession session = agentSession("1:1", AgentHarness::codex, "/w/shop");
    ViewState view;
    auto items = scopePicker(session, view);
    // The first item is a submenu with the three scopes, the second a line naming the current one.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].title, uiKey("Agent rule scope"));
    ASSERT_EQ(items[0].items.size(), 3u);
    EXPECT_EQ(items[0].items[2].title, uiKey("All %1", {"Codex"}));
    // The harness scope is stored by its raw name "codex", while the title shows "Codex".
    EXPECT_EQ(items[0].items[2].action,
              WorkloadAction{(Act::PickScope{"1:1", AgentRuleTarget::harness("codex")})});
    EXPECT_EQ(items[0].items[1].action,
              WorkloadAction{(Act::PickScope{"1:1", AgentRuleTarget::project("/w/shop")})});
    EXPECT_TRUE(items[0].items[1].enabled);
    EXPECT_EQ(items[1].title, uiKey("Current: %1", {"This session"}));

    view.agentScopes["1:1"] = AgentRuleTarget::harness("codex");
    EXPECT_EQ(scopePicker(session, view)[1].title, uiKey("Current: %1", {"All Codex"}));
    // An empty project path leaves the project scope listed but disabled, so the positions of the
    // other scopes do not shift.
    EXPECT_FALSE(scopePicker(agentSession("2:1", AgentHarness::codex, ""), view)[0].items[1].enabled)
        << "no project folder";
}

TEST(WorkloadTabRowActions, ActionPairByFrozenFlagBusyKeysAndWidth) {
    Row row = appRow("Mail", "com.example.mail");
    Row ruled = row;
    ruled.sample.reset();
    // Both actions need the sample they act on, so without one there is no pair at all, not a
    // disabled one.
    EXPECT_FALSE(actionPair(ruled, false, {}, 600)) << "no sample";

    // Just under 500 the buttons are 60 and 34 wide; from exactly 500 on they are 76 and 44.
    auto pair = actionPair(row, false, {}, 499.9);
    ASSERT_TRUE(pair);
    EXPECT_EQ(pair->freezeOrUnfreeze.title, uiKey("Freeze"));
    EXPECT_EQ(pair->freezeOrUnfreeze.width, 60);
    EXPECT_EQ(pair->kill.width, 34);
    EXPECT_EQ(pair->freezeOrUnfreeze.accessibilityLabel, uiKey("Freeze %1", {"Mail"}));
    // Freeze and Kill only ask: they carry the sample into a question, and acting on it is a
    // separate step.
    EXPECT_EQ(pair->freezeOrUnfreeze.action, WorkloadAction{Act::AskFreeze{*row.sample}});
    EXPECT_EQ(pair->kill.action, WorkloadAction{Act::AskKill{*row.sample}});
    pair = actionPair(row, false, {}, 500);
    EXPECT_EQ(pair->freezeOrUnfreeze.width, 76);
    EXPECT_EQ(pair->kill.width, 44);

    // The frozen flag passed in, not the row, turns the button into Unfreeze. That action goes by
    // name and asks nothing first. The busy "memory" key disables both buttons.
    pair = actionPair(row, true, {"memory"}, 600);
    EXPECT_EQ(pair->freezeOrUnfreeze.title, uiKey("Unfreeze"));
    EXPECT_EQ(pair->freezeOrUnfreeze.action, WorkloadAction{Act::Unfreeze{"Mail"}});
    EXPECT_FALSE(pair->freezeOrUnfreeze.enabled);
    EXPECT_FALSE(pair->kill.enabled);

    // This row can be neither frozen nor killed, yet its buttons are still returned, only
    // disabled.
    Row helper = appRow("qvn-helper", "");
    pair = actionPair(helper, false, {}, 600);
    EXPECT_FALSE(pair->freezeOrUnfreeze.enabled) << "never paused";
    EXPECT_FALSE(pair->kill.enabled);
    // Unfreeze is exempt from that block, so if the helper is ever stopped it can be resumed.
    EXPECT_TRUE(actionPair(helper, true, {}, 600)->freezeOrUnfreeze.enabled) << "Unfreeze stays";

    const Row agent = agentRow(agentSession("1:1", AgentHarness::claude, "/w/shop"));
    // An agent is thawed by its list of pids rather than by an app name. The label joins the
    // harness name with the last part of the project path, so "/w/shop" gives "shop".
    EXPECT_EQ(actionPair(agent, true, {}, 600)->freezeOrUnfreeze.action,
              WorkloadAction{(Act::Thaw{{4711, 4712}, "Claude Code \u00B7 shop"})});
}

TEST(WorkloadTabRowActions, AppAndAgentChips) {
    Row app = appRow("Mail", "com.example.mail");
    app.rule = RuleMode::eco;
    auto chips = appRuleChips(app, {});
    // Guards the indexes below: the four modes come first and Default is last, at 4.
    ASSERT_EQ(chips.size(), 5u);
    std::vector<std::string> texts;
    for (const RuleChip& chip : chips) texts.push_back(chip.text.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"Full", "Eco", "Auto", "Boost", "Default"}));
    EXPECT_TRUE(chips[1].selected);
    EXPECT_FALSE(chips[4].selected);
    // Chips do not toggle. Pressing the selected one sends the same rule again, and only Default
    // removes it.
    EXPECT_EQ(chips[1].action, WorkloadAction{(Act::SetRule{"com.example.mail", "Mail", RuleMode::eco})})
        << "the selected chip sets its mode again";
    EXPECT_EQ(chips[3].accessibilityLabel, uiKey("Set Boost for %1", {"Mail"}));
    EXPECT_EQ(chips[4].action, WorkloadAction{Act::RemoveRule{"com.example.mail"}});

    const AgentSession session = agentSession("1:1", AgentHarness::codex, "/w/shop");
    const Row agent = agentRow(session);
    ViewState view;
    // App and agent rules have separate busy keys, so a pending app rule change must not block the
    // agent chips.
    const std::set<std::string> rulesBusy{"rules"};
    for (const RuleChip& chip : appRuleChips(app, rulesBusy)) EXPECT_FALSE(chip.enabled);
    auto agentChips = agentRuleChips(agent, view, rulesBusy);
    for (const RuleChip& chip : agentChips) EXPECT_TRUE(chip.enabled) << "agent chips watch agentRules";
    EXPECT_TRUE(agentChips[4].selected);
    EXPECT_EQ(agentChips[2].help, verbatim("Auto \u2014 Full while Terminal is frontmost, Eco otherwise."));
    EXPECT_EQ(agentChips[0].action, WorkloadAction{(Act::SetAgentRule{AgentRuleTarget::session("1:1"), RuleMode::full})});
    // The picked scope changes the target of the chips' actions, just as it does in the compact
    // menu.
    view.agentScopes["1:1"] = AgentRuleTarget::harness("codex");
    EXPECT_EQ(agentRuleChips(agent, view, {})[1].action,
              WorkloadAction{(Act::SetAgentRule{AgentRuleTarget::harness("codex"), RuleMode::eco})});
    EXPECT_FALSE(agentRuleChips(agent, view, {"agentRules"})[0].enabled);
}

// followPendingAction checks an open question against the latest rows. It either replaces the
// stored sample with the current one or clears the question, and returns true only when it cleared
// it.
TEST(WorkloadTabRowActions, AnOpenQuestionFollowsItsAppAndClosesWhenItIsMoot) {
    const Row app = appRow("Mail", "com.example.mail");
    Row later = app;
    // Different pids make it visible whether the question took over the new sample or kept the old
    // one.
    later.sample->pids = {7, 8};
    Row frozen = later;
    frozen.frozen = true;
    Row partial = later;
    partial.partial = true;
    struct Case {
        const char* name;
        PendingAction::Kind kind;
        std::vector<Row> rows;
        bool dropped;
    };
    // A freeze question is moot once the app is fully frozen, but a kill question is not. A partly
    // stopped app keeps its freeze question, because some of it is still running. With no row left
    // for the app, the question is dropped.
    for (const Case& next : {Case{"new pids", PendingAction::Kind::kill, {later}, false},
                             Case{"app gone", PendingAction::Kind::kill, {}, true},
                             Case{"now frozen, freeze", PendingAction::Kind::freeze, {frozen}, true},
                             Case{"now frozen, kill", PendingAction::Kind::kill, {frozen}, false},
                             Case{"partial stop, finish it", PendingAction::Kind::freeze, {partial}, false}}) {
        SCOPED_TRACE(next.name);
        ViewState view;
        view.pendingAction = PendingAction{next.kind, *app.sample};
        EXPECT_EQ(followPendingAction(view, next.rows), next.dropped);
        EXPECT_EQ(view.pendingAction.has_value(), !next.dropped);
        if (!next.dropped) {
            // Confirming with the old pids could miss processes started since the question opened,
            // or hit pids that now belong to others.
            EXPECT_EQ(view.pendingAction->app.pids, (std::vector<pid_t>{7, 8})) << "acts on the fresh sample";
        }
    }
    ViewState idle;
    // False also covers the case where nothing was pending, so it does not mean that a question is
    // open.
    EXPECT_FALSE(followPendingAction(idle, {app}));
    EXPECT_FALSE(idle.pendingAction);
}

TEST(WorkloadTabRowActions, TipsFollowTheWritingStyle) {
    EXPECT_TRUE(tipsBody(UIWritingStyle::technical).text.starts_with("The Core column has two parts"));
    EXPECT_TRUE(tipsBody(UIWritingStyle::friendly).text.starts_with("The badge says what macOS is doing"));
    // The body has to be a key and not verbatim text, so that it is looked up for translation.
    EXPECT_EQ(tipsBody(UIWritingStyle::friendly).kind, UIText::Kind::key);
}

} // namespace
} // namespace qvn::WorkloadTab
