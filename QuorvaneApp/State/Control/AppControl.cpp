#include "QuorvaneApp/State/Control/AppControl.hpp"

#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/State/Control/ControlCommands.hpp"
#include "QVNCore/Support/Folders.hpp"
#include "QVNCore/Support/Log.hpp"

#include <utility>

namespace qvn {

AppControl::AppControl(const std::shared_ptr<AppState>& state, std::function<void()> quit, std::filesystem::path socket,
                       AppControlServerLimits limits)
    : socket_(std::move(socket)),
      api_(state->context().executor(), std::move(quit), controlCommands(state)),
      server_(socket_.string(), state->context().executor(),
              [this](std::string request) { return api_.handle(std::move(request)); }, AppControlAPI::overdue,
              limits) {}

bool AppControl::start() {
    // The configuration folder, made private when this is the first to need
    // it; a folder that cannot be made shows in the start failure below.
    createFolders(socket_.parent_path(), 0700);
    if (const auto started = server_.start(); !started) {
        logLine("[QVN] control API off: " + socket_.string() + ": " + *started.failure);
        return false;
    }
    logLine("[QVN] control API listening on " + socket_.string());
    return true;
}

} // namespace qvn
