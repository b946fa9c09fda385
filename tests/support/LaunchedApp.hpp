#pragma once
// The one way tests start the laid-out QuorvaneApp.app. It takes the
// test's PlatformFixture, so the app always runs with the test's own home,
// platform root and temporary QVN_CONFIG_DIR: a launch never resumes or
// clears a session of the machine's default helper socket. It still reads
// that socket (nothing overrides it), so what depends on whether a helper
// answers there (the footer, the banner) is not for tests to assert.

#include "platform/Posix.hpp"
#include "support/ChildGroup.hpp"

#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qvn::testing {

class PlatformFixture;

class LaunchedApp {
public:
    // `variables` are set for the app on top of this process's own; its log
    // goes to `errorFile` when one is named, else to this process's. It
    // starts with this process's limit of open files unless `files` names one.
    explicit LaunchedApp(const PlatformFixture& fixture, const std::map<std::string, std::string>& variables = {},
                         const std::optional<std::filesystem::path>& errorFile = std::nullopt,
                         const std::optional<rlimit>& files = std::nullopt);

    pid_t pid() const { return child_.pid(); }
    // Reaps the app once it has ended on its own, and tells how it ended.
    std::optional<platform::ExitStatus> waitForExit() { return child_.waitForExit(); }

private:
    ChildGroup child_;
};

} // namespace qvn::testing
