#pragma once
// The control commands that read and steer the running apps: their
// scheduling rules, the process sample, and freezing, resuming and killing
// an app. Each calls the Workload tab's actions and answers with the state
// after them; an action that failed, or that the busy set or the quit
// skipped, shows as the banner, and the command still succeeds.

#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include <memory>

namespace qvn {

class AppState;

// The rows of rules.list, rules.set, rules.remove, workload.snapshot,
// workload.freeze, workload.unfreeze, workload.unfreeze_all and
// workload.kill.
ControlCommandTable workloadCommands(const std::weak_ptr<AppState>& state);

} // namespace qvn
