/*
 * Puts together an application environment for tests out of fakes, fixed variables and a manually
 * driven executor. Time, power, running apps, the front app, feedback and the temperature sensor
 * are replaced, so a test does not depend on the machine for them. The executor is only borrowed
 * and must outlive the environment and whatever is built from it.
 */
#include "StateTestEnvironment.hpp"

#include "QuorvaneApp/Snap/Fixture/EmptyWorkspace.hpp"
#include "support/FakeTaskpolicy.hpp"
#include "support/PlatformFixture.hpp"
#include "support/SessionStoreFixture.hpp"

namespace qvn::testing {

EnvironmentLookup fixedVariables(std::map<std::string, std::string> variables) {
    // The map is moved into the returned function, which therefore owns its variables. A name not
    // in the map gives nullopt and is not looked up in the real environment.
    return [variables = std::move(variables)](const std::string& name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

AppEnvironment stateTestEnvironment(ManualExecutor& executor, const PlatformFixture& platform,
                                    const std::filesystem::path& helperSocket,
                                    std::map<std::string, std::string> variables) {
    AppEnvironment environment;
    environment.executor = &executor;
    environment.helperSocketPath = helperSocket.string();
    environment.configURL = platform.configDir() / "config.json";
    // Sessions count down in the executor's virtual time.
    environment.clock = [&executor] {
        // The wall clock starts 1,800,000,000 seconds after its epoch and follows the executor:
        // advancing that by 60 seconds gives 1,800,000,060.
        return WallTime{} + std::chrono::seconds(1'800'000'000) + (executor.now() - TimePoint{});
    };
    environment.power = std::make_shared<FakePower>();
    environment.appListing = std::make_shared<NoRunningApps>();
    environment.variables = fixedVariables(std::move(variables));
    environment.systemLowPowerMode = [] { return false; };
    // A shared pointer that shares ownership with an empty one: it points at the executor but
    // never deletes it.
    environment.samplerContextBase = std::shared_ptr<Executor>(std::shared_ptr<Executor>(), &executor);
    environment.taskpolicy = std::make_shared<FakeTaskpolicy>();
    environment.frontApps = std::make_shared<NoFrontApp>();
    environment.feedbackTransport = [](HTTPRequest) -> Task<HTTPResponse> { co_return HTTPResponse{}; };
    // A null pointer stands for a machine without a sensor.
    environment.openTemperatureSensor = [] { return std::unique_ptr<TemperatureReading>(); };
    return environment;
}

} // namespace qvn::testing
