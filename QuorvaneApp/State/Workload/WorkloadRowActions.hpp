#pragma once
// What acts on one Workload row: the Freeze-or-Unfreeze and Kill pair, the
// rule chips of app and agent rows; and the tips card under the table.

#include "QuorvaneApp/State/UIText.hpp"
#include "QuorvaneApp/State/Workload/WorkloadAction.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRows.hpp"
#include "QVNCore/KeepAwake/ConfigEnums.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvn::WorkloadTab {

struct RowButton {
    UIText title;
    UIText help;
    UIText accessibilityLabel;
    double width = 0;
    bool enabled = true;
    WorkloadAction action;
    bool operator==(const RowButton&) const = default;
};

struct ActionPair {
    RowButton freezeOrUnfreeze;
    RowButton kill;
    bool operator==(const ActionPair&) const = default;
};

// Resumes an app by its sample's name, an agent session by its pids.
WorkloadAction unfreezeAction(const Row& row);

// Nothing for a row without a sample. Freeze and Kill ask first, and are
// held back for names the sampler never stops; Unfreeze never is.
std::optional<ActionPair> actionPair(const Row& row, bool frozenFlag, const std::set<std::string>& busy,
                                     double tableWidth);

struct RuleChip {
    UIText text;
    bool selected = false; // the row's own rule, or no rule for "Default"
    UIText help;
    UIText accessibilityLabel;
    bool enabled = true;
    WorkloadAction action;
    bool operator==(const RuleChip&) const = default;
};

// Full, Eco, Auto, Boost, Default; held back while "rules" is busy.
std::vector<RuleChip> appRuleChips(const Row& row, const std::set<std::string>& busy);
// The same for the session's rule target; held back while "agentRules" is
// busy.
std::vector<RuleChip> agentRuleChips(const Row& row, const ViewState& view, const std::set<std::string>& busy);

UIText tipsTitle();
UIText tipsBody(UIWritingStyle style);

} // namespace qvn::WorkloadTab
