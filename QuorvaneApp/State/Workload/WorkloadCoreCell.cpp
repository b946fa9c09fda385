/*
 * Builds what the core column of a Workload row shows: the live badge, the kind of rule control
 * and the menus behind it. ruleControls decides between chips, a menu and a note from the row and
 * the table width. The three rule menus share ruleItems, which asks a callback for the action of
 * each choice, so they differ mainly in the target they bind. Nothing is changed here: the items
 * only carry actions, which take effect when handed to perform.
 */
#include "QuorvaneApp/State/Workload/WorkloadCoreCell.hpp"

#include "QuorvaneApp/State/Workload/WorkloadCaptions.hpp"
#include "QuorvaneApp/State/Workload/WorkloadFrame.hpp"

namespace qvn::WorkloadTab {
namespace {

// The modes, then "Default", the current one checked; each item's action
// comes from `choose` (nothing: "Default").
template <class Choose>
std::vector<MenuItem> ruleItems(const std::optional<RuleMode>& current, Choose choose) {
    // The callback runs while the list is built and only its results are kept, so the callers'
    // lambdas may capture locals by reference.
    std::vector<MenuItem> items;
    for (const RuleMode mode : allCases<RuleMode>()) {
        // An empty current rule equals no mode, so in that case only the Default item below is
        // checked.
        items.push_back(MenuItem::button(verbatim(modeTitle(mode)), choose(mode), current == mode));
    }
    items.push_back(MenuItem::divider());
    items.push_back(MenuItem::button(uiKey("Default"), choose(std::nullopt), !current));
    return items;
}

UIText menuLabel(const std::optional<RuleMode>& current) {
    return current ? verbatim(modeTitle(*current)) : uiKey("Default");
}

Srgb menuLabelColour(const std::optional<RuleMode>& current) { return current ? palette::cream : palette::slate; }

} // namespace

LiveBadge liveBadge(const Row& row) {
    // A missing live value reads "live —" and gets the slate colour.
    return {"live " + row.liveCore.value_or("\u2014"), liveCoreColor(row.liveCore),
            uiKey("What the kernel says right now. “partial” means the app's helpers have mixed priorities.")};
}

RuleControls ruleControls(const Row& row, const Inputs& inputs, double tableWidth) {
    const bool wide = tableWidth >= 600;
    // An agent row keeps its agent controls even if it also has a bundle identifier, because this
    // test comes first.
    if (row.agent) return wide ? RuleControls::agentChips : RuleControls::agentMenu;
    if (row.bundleId) return wide ? RuleControls::appChips : RuleControls::appMenu;
    // The width does not matter for a bare binary. It gets a menu only when a launcher app is
    // found to steer; otherwise a note has to do.
    return launcherApp(row, inputs) ? RuleControls::followsMenu : RuleControls::followsNote;
}

std::string modeTitle(RuleMode mode) {
    std::string title(toString(mode));
    // The shift works only for a non-empty name that starts with a lowercase ASCII letter: "eco"
    // becomes "Eco".
    title.front() = static_cast<char>(title.front() - 'a' + 'A');
    return title;
}

RuleMenu appRuleMenu(const Row& row) {
    // ruleControls chooses the app controls only for rows with a bundle identifier, so the
    // fallback is not reached that way.
    const std::string bundleId = row.bundleId.value_or("");
    return {menuLabel(row.rule),
            menuLabelColour(row.rule),
            ruleItems(row.rule, [&](std::optional<RuleMode> mode) { return appRuleChoice(bundleId, row.name, mode); }),
            uiKey("Choose Full, Eco, Auto or Default. Default removes the rule and lets macOS schedule normally."),
            uiKey("Core rule for %1", {row.name}),
            true};
}

RuleMenu agentRuleMenu(const Row& row, const ViewState& view, const std::set<std::string>& busy) {
    // The target is resolved once, so all items of this menu act on the scope in force when it was
    // built. A scope picked later needs a new menu.
    const AgentRuleTarget target = row.agent ? ruleTarget(*row.agent, view) : AgentRuleTarget{};
    return {menuLabel(row.rule),
            menuLabelColour(row.rule),
            ruleItems(row.rule, [&](std::optional<RuleMode> mode) { return agentRuleChoice(target, mode); }),
            uiKey("Choose Full, Eco, Auto or Default for this session."),
            std::nullopt,
            !busy.contains("agentRules")};
}

std::optional<RuleMenu> followsLauncherMenu(const Row& row, const Inputs& inputs) {
    const auto launcher = launcherApp(row, inputs);
    if (!launcher) return std::nullopt;
    // The rule shown and changed is the launcher's, not the row's own. For a launcher named "A"
    // the label is "A: Eco" with an eco rule stored and "follows A" with none.
    const std::optional<RuleMode> current = storedRule(inputs.rulesState, launcher->bundleId);
    return RuleMenu{verbatim(current ? launcher->name + ": " + modeTitle(*current) : "follows " + launcher->name),
                    menuLabelColour(current),
                    ruleItems(current,
                              [&](std::optional<RuleMode> mode) {
                                  return appRuleChoice(launcher->bundleId, launcher->name, mode);
                              }),
                    uiKey("This is a bare binary; it follows %1. Choose a rule here to steer that app and its session.",
                          {launcher->name}),
                    uiKey("Core rule for %1, inherited by %2", {launcher->name, row.name}),
                    true};
}

std::string followsText(const Row& row) {
    // Names the row's first origin without looking up a launcher app, so it also works where
    // followsLauncherMenu gives nothing.
    if (row.origins.empty()) return "app rule";
    return "follows " + row.origins.front().name;
}

std::vector<MenuItem> scopePicker(const AgentSession& session, const ViewState& view) {
    const std::string harness(toString(session.harness));
    MenuItem thisProject =
        MenuItem::button(uiKey("This project"), Act::PickScope{session.id, AgentRuleTarget::project(session.projectPath)});
    // A session without a project path has no project to aim at, so the item stays visible but
    // cannot be chosen.
    thisProject.enabled = !session.projectPath.empty();
    // The items are listed from the narrowest scope to the widest. Each records its pick under
    // this session's id, so other sessions keep their own scope, even when the target covers the
    // whole harness.
    MenuItem submenu{MenuItem::Kind::submenu, uiKey("Agent rule scope"), false, true, std::nullopt,
                     {MenuItem::button(uiKey("This session"),
                                       Act::PickScope{session.id, AgentRuleTarget::session(session.id)}),
                      std::move(thisProject),
                      MenuItem::button(uiKey("All %1", {std::string(displayName(session.harness))}),
                                       Act::PickScope{session.id, AgentRuleTarget::harness(harness)})}};
    // Taken from the same ruleTarget that agentRuleMenu uses, so the line names the scope a rule
    // choice would act on.
    const std::string current = scopeLabel(ruleTarget(session, view).kind, session.harness);
    MenuItem line{MenuItem::Kind::text, uiKey("Current: %1", {current}), false, true, std::nullopt, {}};
    return {std::move(submenu), std::move(line)};
}

} // namespace qvn::WorkloadTab
