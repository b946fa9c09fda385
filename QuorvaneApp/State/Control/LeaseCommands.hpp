#pragma once
// The control commands that say why the Mac is awake: the agents' wake
// lease as it stands, and the latest entries of the decision log.

#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include <memory>

namespace qvn {

class AppState;

// The rows of lease.status and decisions.list.
ControlCommandTable leaseCommands(const std::weak_ptr<AppState>& state);

} // namespace qvn
