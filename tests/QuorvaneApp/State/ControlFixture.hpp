#pragma once
// The control API as a bridge meets it: the real AppState on a manual
// executor, in a private platform root, home and configuration folder, with
// its helper socket in that folder too, and the real server on control.sock
// there. Requests go over the socket from a client thread while the test's
// thread runs the executor. The real qvn-helper serves the private helper
// socket once a test starts it.

#include "QuorvaneApp/State/AppControlAPI.hpp"
#include "QuorvaneApp/State/AppControlServer.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/ChildGroup.hpp"
#include "support/PlatformFixture.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace qvn::testing {

class ControlFixture : public PlatformFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path controlSocket() const { return controlSocketPath(configDir() / "config.json"); }
    std::filesystem::path helperSocket() const { return configDir() / "helper.sock"; }

    // Sends `line` and a newline; the reply line parsed, or null when there
    // was no reply.
    nlohmann::json ask(const std::string& line);
    nlohmann::json ask(const std::string& command, const nlohmann::json& args);
    // The result of a request that must succeed.
    nlohmann::json result(const std::string& command, const nlohmann::json& args = nlohmann::json::object());
    // The error object of a request that must fail.
    nlohmann::json error(const std::string& command, const nlohmann::json& args = nlohmann::json::object());

    // The real helper on the private socket, with the root's sudoers rule
    // that lets it run pmset; returns once it answers.
    void startHelper();
    void killHelper() { helperProcess_.reset(); }
    // SleepDisabled as the root's pmset prints it.
    static std::optional<std::string> sleepDisabled();

    ManualExecutor executor;
    // What the state reads from the process environment.
    std::map<std::string, std::string> variables;
    std::shared_ptr<AppState> state;
    std::unique_ptr<AppControlAPI> api;
    std::unique_ptr<AppControlServer> server;
    int quitRequests = 0;

private:
    AppEnvironment environment();

    std::unique_ptr<ChildGroup> helperProcess_;
};

} // namespace qvn::testing
