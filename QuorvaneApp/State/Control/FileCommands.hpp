#pragma once
// The control commands that hand file paths between an agent and the user:
// what is on the clipboard, what the user picks in the open panel, and a
// list of paths put on the clipboard as text. Paths are only ever read,
// listed and copied as text; nothing here opens or runs them.

#include "QuorvaneApp/State/Control/AppControlAPI.hpp"

#include <memory>

namespace qvn {

class AppState;

// The rows of files.clipboard, files.pick and files.copy_paths.
ControlCommandTable fileCommands(const std::weak_ptr<AppState>& state);

} // namespace qvn
