#pragma once
// An AppEnvironment for tests of the whole application state on a manual
// executor: the fixture's private folders, a helper socket of the test's
// choosing, and fakes only for what a test cannot take from the machine
// (power source, front app, taskpolicy runs, the feedback server, the
// temperature sensor). Tests change what they need before make().

#include "QuorvaneApp/State/AppEnvironment.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"

#include <filesystem>
#include <map>
#include <string>

namespace qvn::testing {

class PlatformFixture;

// Looks variables up in a fixed table.
EnvironmentLookup fixedVariables(std::map<std::string, std::string> variables);

AppEnvironment stateTestEnvironment(ManualExecutor& executor, const PlatformFixture& platform,
                                    const std::filesystem::path& helperSocket,
                                    std::map<std::string, std::string> variables = {});

} // namespace qvn::testing
