#include "AppStateFixture.hpp"

#include "platform/LowPowerMode.hpp"
#include "platform/Workspace.hpp"

#include <algorithm>
#include <fstream>

namespace qvn::testing {

namespace {

bool isInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    const auto [end, rest] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

} // namespace

void AppStateFixture::TearDown() {
    dropState();
    executor.runUntilIdle();
    helper_.reset();
    PlatformFixture::TearDown();
}

AppEnvironment AppStateFixture::environment() {
    AppEnvironment environment;
    environment.executor = &executor;
    environment.helperSocketPath = helperSocket.value_or(socketPath().string());
    if (helperTimeoutSeconds) environment.helperTimeoutSeconds = *helperTimeoutSeconds;
    environment.configURL = configDir() / "config.json";
    environment.sessionTicks = sessionTicks;
    // The wall clock follows the executor's virtual time.
    environment.clock = [this] {
        return WallTime{} + std::chrono::seconds(1'800'000'000) +
               std::chrono::duration_cast<WallTime::duration>(executor.now() - TimePoint{});
    };
    environment.power = power;
    environment.appListing = appListing;
    environment.coreLoadReaders = [] { return CoreLoadModel::nativeReader(); };
    environment.variables = [this](const std::string& name) -> std::optional<std::string> {
        const auto value = variables.find(name);
        if (value == variables.end()) return std::nullopt;
        return value->second;
    };
    environment.systemLowPowerMode = platform::lowPowerModeEnabled;
    environment.mainBundle = mainBundle;
    environment.samplerContextBase = std::shared_ptr<Executor>(std::shared_ptr<Executor>(), &executor);
    environment.taskpolicy = taskpolicy;
    environment.frontApps = frontApps;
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
    if (agentSessions) environment.agentSessions = agentSessions;
    return environment;
}

SessionControl& AppStateFixture::makeSession() {
    sessionParts_ = std::make_unique<SessionParts>(environment());
    return sessionParts_->session;
}

AppState& AppStateFixture::makeState() {
    state_ = AppState::make(environment());
    return *state_;
}

void AppStateFixture::writeConfig(const nlohmann::json& members) const {
    std::ofstream(configDir() / "config.json") << members.dump();
}

nlohmann::json AppStateFixture::savedConfig() const {
    std::ifstream stream(configDir() / "config.json");
    return stream ? nlohmann::json::parse(stream) : nlohmann::json();
}

} // namespace qvn::testing
