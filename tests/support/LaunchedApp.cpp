/*
 * Starts the app's executable as a ChildGroup with this process's environment plus the test's
 * variables. Both helpers run while `child_` is being initialised, so a wrong configuration throws
 * before anything is forked.
 */
#include "support/LaunchedApp.hpp"

#include "support/PlatformFixture.hpp"

#include <cstdlib>
#include <stdexcept>
#include <vector>

extern char** environ;

namespace qvn::testing {
namespace {

std::vector<std::string> environmentWith(const std::map<std::string, std::string>& variables) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        // Inherited entries that `variables` replaces are dropped, so no name gets both an old and
        // a new value. The name ends at the first "=": "A=b=c" is the variable A.
        if (!variables.contains(text.substr(0, text.find('=')))) entries.push_back(text);
    }
    for (const auto& [name, value] : variables) entries.push_back(name + "=" + value);
    return entries;
}

std::vector<std::string> appArguments(const PlatformFixture& fixture) {
    const char* configDir = std::getenv("QVN_CONFIG_DIR");
    // The app inherits this variable, so it must already point to the fixture's folder.
    if (!configDir || fixture.configDir() != configDir) {
        throw std::logic_error("LaunchedApp needs the fixture's QVN_CONFIG_DIR in this process");
    }
    return {QVN_APP_BUNDLE "/Contents/MacOS/QuorvaneApp"};
}

} // namespace

LaunchedApp::LaunchedApp(const PlatformFixture& fixture, const std::map<std::string, std::string>& variables,
                         const std::optional<std::filesystem::path>& errorFile, const std::optional<rlimit>& files)
    : child_(appArguments(fixture), environmentWith(variables), errorFile, files) {}

} // namespace qvn::testing
