#pragma once
// The running application's control API: the dispatch table on its state,
// with the shell's quit request for app.quit, served on one socket. The
// shell makes one at launch, starts it, and stops it first when it quits.

#include "QuorvaneApp/State/Control/AppControlAPI.hpp"
#include "QuorvaneApp/State/Control/AppControlServer.hpp"

#include <filesystem>
#include <functional>
#include <memory>

namespace qvn {

class AppState;

class AppControl {
public:
    // Touches neither the socket nor the file system. The handlers hold
    // `state` weakly; `quit` runs on the state's executor.
    AppControl(const std::shared_ptr<AppState>& state, std::function<void()> quit, std::filesystem::path socket,
               AppControlServerLimits limits = {});

    // Creates the socket's folder when missing (0700, as every folder of the
    // app's state), starts the server and logs one line either way, "[QVN] control API
    // listening on <path>" or "[QVN] control API off: <path>: <reason>", so
    // that an agent (and `run`) can tell where the API is or why it is not.
    // True once listening.
    bool start();
    // As AppControlServer::stop.
    void stop() { server_.stop(); }

    AppControlAPI& api() { return api_; }
    const std::filesystem::path& socket() const { return socket_; }

private:
    const std::filesystem::path socket_;
    AppControlAPI api_;
    AppControlServer server_;
};

} // namespace qvn
