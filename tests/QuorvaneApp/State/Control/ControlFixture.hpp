#pragma once
// The control API as a bridge meets it: the real AppState of the app-state
// fixture (private platform root, home and configuration folder, helper
// socket at a private path, the real qvn-helper once a test starts it) with
// the real server on control.sock in that configuration folder. Requests go
// over the socket from a client thread while the test's thread runs the
// executor.

#include "../AppStateFixture.hpp"
#include "QuorvaneApp/State/Control/AppControl.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace qvn::testing {

class ControlFixture : public AppStateFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path controlSocket() const { return controlSocketPath(configDir() / "config.json"); }

    // Sends `line` and a newline; the reply line parsed, or null when there
    // was no reply.
    nlohmann::json ask(const std::string& line);
    nlohmann::json ask(const std::string& command, const nlohmann::json& args);
    // The same from a client in a process of its own.
    nlohmann::json askFromProcess(const nlohmann::json& request);
    // A request whose action waits on the clock (a kill's grace, a settling
    // pause): the virtual time moves on in steps while the reply is
    // outstanding, each step only once `ready` holds.
    nlohmann::json askWhileTimePasses(const std::string& command, const nlohmann::json& args,
                                      const std::function<bool()>& ready = [] { return true; });
    // The result of a request that must succeed.
    nlohmann::json result(const std::string& command, const nlohmann::json& args = nlohmann::json::object());
    // The error object of a request that must fail.
    nlohmann::json error(const std::string& command, const nlohmann::json& args = nlohmann::json::object());

    int quitRequests = 0;

private:
    std::unique_ptr<AppControl> control_;
};

} // namespace qvn::testing
