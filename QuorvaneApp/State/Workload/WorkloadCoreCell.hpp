#pragma once
// The Core cell of a Workload row: the live badge, and which rule controls
// the row gets (chips from 600 pt, else a compact menu; a bare binary steers
// the app that launched it, or shows whom it follows); the compact menus
// themselves; and the agent rule scope picker of the row's context menu.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QuorvaneApp/State/Workload/WorkloadMenuItem.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRows.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvn::WorkloadTab {

struct LiveBadge {
    std::string text; // "live eco", "live —"
    Srgb colour;
    UIText help;
    bool operator==(const LiveBadge&) const = default;
};

LiveBadge liveBadge(const Row& row);

enum class RuleControls { agentChips, agentMenu, appChips, appMenu, followsMenu, followsNote };

RuleControls ruleControls(const Row& row, const Inputs& inputs, double tableWidth);

// A menu of rule modes, then a divider and "Default"; its label is the
// current title and a chevron, slate without a rule and cream with one.
struct RuleMenu {
    UIText label;
    Srgb labelColour;
    std::vector<MenuItem> items;
    UIText help;
    std::optional<UIText> accessibilityLabel;
    bool enabled = true;
    bool operator==(const RuleMenu&) const = default;
};

// "Full", "Eco", "Auto", "Boost": shown as they are.
std::string modeTitle(RuleMode mode);

// Never held back by a busy key: the rule actions refuse while one runs.
RuleMenu appRuleMenu(const Row& row);
// Disabled while "agentRules" is busy; it acts on the session's target.
RuleMenu agentRuleMenu(const Row& row, const ViewState& view, const std::set<std::string>& busy);
// For a bare binary whose launcher is known: the launcher's rule.
std::optional<RuleMenu> followsLauncherMenu(const Row& row, const Inputs& inputs);

// "app rule", or "follows " and the first origin's name.
std::string followsText(const Row& row);

// "Agent rule scope" with its three picks, then "Current: …".
std::vector<MenuItem> scopePicker(const AgentSession& session, const ViewState& view);

} // namespace qvn::WorkloadTab
