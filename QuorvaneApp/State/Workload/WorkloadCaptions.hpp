#pragma once
// The texts that explain a Workload row: where a bare binary comes from,
// the help under every row's name, what a bare binary's rule follows, the
// scope of an agent rule and what each agent rule does; and the colour of
// the live scheduling badge. Every text is shown as it stands, never looked
// up for translation; numbers are plain decimals.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/Workload/WorkloadRows.hpp"

#include <optional>
#include <string>

namespace qvn::WorkloadTab {

// "via <parent> · <origin> +<further origins>"; empty without origins.
std::string launcherCaption(const Row& row);
// Per origin "<name> ×<count>" over its chain joined by " ← ", the blocks a
// blank line apart.
std::string originsHelp(const Row& row);
// An agent's folder, launcher and root pid; a bare binary's origins; else
// the bundle identifier.
std::string captionHelp(const Row& row);
// Teal for exactly "eco", orange for exactly "partial", else slate.
Srgb liveCoreColor(const std::optional<std::string>& liveCore);
std::string followsLauncherHelp(const Row& row);
// Only the target's case counts; the harness is the row's session's.
std::string scopeLabel(AgentRuleTarget::Kind scope, AgentHarness harness);
std::string agentRuleHelp(RuleMode mode, const std::optional<std::string>& source);

} // namespace qvn::WorkloadTab
