#pragma once
// The control commands that read and steer the coding-agent sessions: the
// session rows, their rules, and freezing and thawing a session's process
// tree. Each calls the Workload tab's actions and answers with the state
// after them; an action that failed, or that the busy set or the quit
// skipped, shows as the banner, and the command still succeeds. The rows
// are those of the last rules tick, none while agent-native rules are off.

#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include <memory>

namespace qvn {

class AppState;

// The rows of agents.list, agents.set_rule, agents.clear_rule,
// agents.freeze and agents.thaw.
ControlCommandTable agentCommands(const std::weak_ptr<AppState>& state);

} // namespace qvn
