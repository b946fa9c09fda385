#pragma once
// The control API's dispatch table on the application's state: one place
// where every family of commands adds its rows. app.quit is the API's own
// row, since it needs the shell's quit request.

#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include <memory>

namespace qvn {

class AppState;

// The handlers hold `state` weakly.
ControlCommandTable controlCommands(const std::shared_ptr<AppState>& state);

} // namespace qvn
