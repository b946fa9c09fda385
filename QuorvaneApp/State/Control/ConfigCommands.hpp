#pragma once
// config.set: one configuration key at a time, through the same setters and
// settings actions as the views. Every check of a key runs before anything
// changes, so a refused value leaves config.json as it was. The handler
// runs straight through; work the actions start as tasks (the thermal
// guard's step, the agent-rule re-application, Backpack's first tick) runs
// after the reply.

#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include <memory>

namespace qvn {

class AppState;

// The row of config.set.
ControlCommandTable configCommands(const std::weak_ptr<AppState>& state);

} // namespace qvn
