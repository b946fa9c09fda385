#pragma once
// What a control of the Workload tab does, as a value: every button, chip
// and menu item model carries one, and the widgets only hand it to
// perform. Freeze and kill first ask (they set the pending action); the
// alert's confirmation acts with the app it held. Unfreeze and every rule
// change act at once. Picking a scope only records it.

#include "QuorvaneApp/State/Workload/WorkloadRows.hpp"

#include <sys/types.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace qvn {

class AgentLeases;
class WorkloadControl;

namespace WorkloadTab {

namespace Act {

struct AskFreeze {
    SampledApp app;
    bool operator==(const AskFreeze&) const = default;
};
struct AskKill {
    SampledApp app;
    bool operator==(const AskKill&) const = default;
};
// The alert's Freeze or Kill.
struct Confirm {
    bool operator==(const Confirm&) const = default;
};
// The alert's Cancel, or any other way it closes.
struct Dismiss {
    bool operator==(const Dismiss&) const = default;
};
struct Unfreeze {
    std::string name;
    bool operator==(const Unfreeze&) const = default;
};
// An agent session's processes, exactly.
struct Thaw {
    std::vector<pid_t> pids;
    std::string name;
    bool operator==(const Thaw&) const = default;
};
struct UnfreezeAll {
    bool operator==(const UnfreezeAll&) const = default;
};
// The toolbar's Refresh: a sample while the tab is on screen.
struct Refresh {
    bool operator==(const Refresh&) const = default;
};
// Applied to the app's running process trees.
struct SetRule {
    std::string bundleId;
    std::string name;
    RuleMode mode = RuleMode::full;
    bool operator==(const SetRule&) const = default;
};
struct RemoveRule {
    std::string bundleId;
    bool operator==(const RemoveRule&) const = default;
};
struct SetAgentRule {
    AgentRuleTarget target;
    RuleMode mode = RuleMode::full;
    bool operator==(const SetAgentRule&) const = default;
};
struct RemoveAgentRule {
    AgentRuleTarget target;
    bool operator==(const RemoveAgentRule&) const = default;
};
struct PickScope {
    std::string sessionId;
    AgentRuleTarget target;
    bool operator==(const PickScope&) const = default;
};

} // namespace Act

using WorkloadAction = std::variant<Act::AskFreeze, Act::AskKill, Act::Confirm, Act::Dismiss, Act::Unfreeze, Act::Thaw,
                                    Act::UnfreezeAll, Act::Refresh, Act::SetRule, Act::RemoveRule,
                                    Act::SetAgentRule, Act::RemoveAgentRule, Act::PickScope>;

// A rule choice: the mode, or no mode for "Default", which removes the
// rule (even when there is none).
WorkloadAction appRuleChoice(const std::string& bundleId, const std::string& name, std::optional<RuleMode> mode);
WorkloadAction agentRuleChoice(const AgentRuleTarget& target, std::optional<RuleMode> mode);

// Writes the view state, or spawns the part's action on the main executor
// without waiting for it; the action holds its part only while the part
// lives, and its outcome shows in the published state and the banner.
void perform(const WorkloadAction& action, WorkloadControl& workload, AgentLeases& agents, ViewState& view);

// The alert's presentation flag set by the toolkit: false clears the
// pending action, true does nothing.
void setAlertPresented(ViewState& view, bool presented);

// A new sample while the alert is open: the pending action takes the app's
// fresh sample, so a confirmation acts on what the table shows now. It is
// dropped when no row samples the app any more, and a pending freeze when
// the sample shows the app wholly frozen already (a partial stop still
// asks to finish). Returns whether it was dropped.
bool followPendingAction(ViewState& view, const std::vector<Row>& rows);

} // namespace WorkloadTab
} // namespace qvn
