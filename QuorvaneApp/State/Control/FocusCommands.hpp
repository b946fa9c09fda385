#pragma once
// The control commands that read and steer Focus Shield. They check their
// arguments and call the Focus controller's own operations, which save and
// publish; every reply is built from the controller's snapshot, so it shows
// the command's change and, in last_error, a refusal or failure of the
// operation, which is not an error of the command.

#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include <memory>

namespace qvn {

class AppState;

// The rows of focus.status, focus.apps, focus.start, focus.stop,
// focus.set_challenge, focus.set_grace, focus.set_app_mode and
// focus.restore.
ControlCommandTable focusCommands(const std::weak_ptr<AppState>& state);

} // namespace qvn
