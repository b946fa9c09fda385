#include "QuorvaneApp/State/AppEnvironment.hpp"

#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/HelperClient.hpp"
#include "platform/LowPowerMode.hpp"

namespace qvn {

AppEnvironment AppEnvironment::system(MainExecutor& executor) {
    AppEnvironment environment;
    environment.executor = &executor;
    environment.helperSocketPath = HelperClient::defaultSocketPath;
    environment.configURL = AppConfig::defaultStoreURL();
    environment.power = std::make_shared<PMSetPowerReader>(executor);
    environment.appListing = std::make_shared<WorkspaceAppListing>();
    environment.variables = processEnvironment();
    environment.systemLowPowerMode = platform::lowPowerModeEnabled;
    environment.mainBundle = MainBundle::ofRunningExecutable();
    return environment;
}

} // namespace qvn
