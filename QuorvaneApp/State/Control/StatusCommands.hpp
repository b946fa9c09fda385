#pragma once
// The control commands that read the application's overall state and drive
// its keep-awake session, the privileged helper, Nuclear and the dashboard. Each
// calls the same actions as the views and answers with the state as it is
// after them: an action that failed shows as the banner, the command still
// succeeds.

#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include <memory>

namespace qvn {

class AppState;

// The rows of status, config.get, session.start, session.stop,
// helper.status, helper.install, nuclear.run and ui.open.
ControlCommandTable statusCommands(const std::weak_ptr<AppState>& state);

} // namespace qvn
