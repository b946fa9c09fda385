/*
 * Turns the fixture's fields into one AppEnvironment and builds from it either the whole AppState
 * or just its parts. Most fields are copied in at that moment, so a test sets its fakes before it
 * makes the state. The variables and the two counters are reached through the fixture itself and
 * stay live afterwards. The configuration helpers work directly on config.json in the test's
 * folder, outside any state that is running.
 */
#include "AppStateFixture.hpp"

#include "StateTestEnvironment.hpp"

#include "platform/LowPowerMode.hpp"
#include "platform/Workspace.hpp"

#include <algorithm>
#include <fstream>

namespace qvn::testing {

namespace {

// Paths are compared component by component, and the folder must be used up first: "/a/b/c" is
// inside "/a/b", "/a/bc" is not. A path equal to the folder counts as inside.
bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

} // namespace

void AppStateFixture::TearDown() {
    // The state goes first, then the work it left queued runs out while the helper and the private
    // folders still exist. Stopping the helper earlier would leave that work without its socket.
    dropState();
    executor.runUntilIdle();
    helper_.reset();
    PlatformFixture::TearDown();
}

AppEnvironment AppStateFixture::environment() {
    AppEnvironment environment =
        stateTestEnvironment(executor, *this, helperSocket.value_or(socketPath().string()));
    if (helperTimeoutSeconds) environment.helperTimeoutSeconds = *helperTimeoutSeconds;
    environment.sessionTicks = sessionTicks;
    environment.power = power;
    environment.appListing = appListing;
    environment.coreLoadReaders = [] { return CoreLoadModel::nativeReader(); };
    // Read when asked, so a test may set one after the state is made.
    environment.variables = [this](const std::string& name) -> std::optional<std::string> {
        const auto value = variables.find(name);
        if (value == variables.end()) return std::nullopt;
        return value->second;
    };
    environment.systemLowPowerMode = platform::lowPowerModeEnabled;
    environment.mainBundle = mainBundle;
    environment.taskpolicy = taskpolicy;
    environment.frontApps = frontApps;
    // The request is counted and answered with a default response, without any network.
    environment.feedbackTransport = [this](HTTPRequest) -> Task<HTTPResponse> {
        ++feedbackRequests;
        co_return HTTPResponse{};
    };
    environment.thermalState = thermal;
    environment.lidState = lidState;
    environment.pasteboard = pasteboard;
    environment.filePicker = filePicker;
    environment.openTemperatureSensor = [this] {
        ++sensorOpenings;
        // A null reading stands for a machine without a sensor; the counter shows how often one
        // was looked for.
        return std::unique_ptr<TemperatureReading>();
    };
    // Nuclear asks every app it lists to quit: only the test's own apps,
    // never those of anything else running on this machine.
    environment.runningApplications = [root = root(), home = home()] {
        std::vector<platform::RunningApplication> apps = platform::Workspace().runningApplications();
        std::erase_if(apps, [&](const platform::RunningApplication& app) {
            return !isInside(app.bundlePath, root) && !isInside(app.bundlePath, home);
        });
        return apps;
    };
    if (installerParts) environment.installer = *installerParts;
    // With no scripted reader, the one that stateTestEnvironment() chose stays in place.
    if (agentSessions) environment.agentSessions = agentSessions;
    return environment;
}

StateParts& AppStateFixture::makeParts() {
    // The earlier parts are destroyed here, so references taken from them by a previous call must
    // not be used again.
    parts_ = std::make_unique<StateParts>(environment());
    return *parts_;
}

AppState& AppStateFixture::makeState() {
    state_ = AppState::make(environment());
    return *state_;
}

void AppStateFixture::writeConfig(const nlohmann::json& members) const {
    // The whole file is replaced, not merged. The temporary stream closes at the end of the
    // statement, so the file is complete on return.
    std::ofstream(configDir() / "config.json") << members.dump();
}

nlohmann::json AppStateFixture::savedConfig() const {
    std::ifstream stream(configDir() / "config.json");
    // A missing file gives a null value; one that does not parse throws.
    return stream ? nlohmann::json::parse(stream) : nlohmann::json();
}

} // namespace qvn::testing
