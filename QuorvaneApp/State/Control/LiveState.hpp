#pragma once
// Command handlers hold the application state weakly, like everything else
// it hands out. It lives as long as the process, so a missing state means
// the quit is under way.

#include <memory>

namespace qvn {

class AppState;

// The state; throws "The application is quitting." once it is gone, which
// the API answers as a failed command.
std::shared_ptr<AppState> live(const std::weak_ptr<AppState>& state);

} // namespace qvn
