#pragma once
// An application bundle in a test's temporary folder whose executable is a
// copy of /bin/sleep (or of another program), so that it can run as a real
// app process.

#include "support/ChildGroup.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qvn::testing {

class FakeAppBundle {
public:
    // Writes `folder`/`name`.app with Contents/MacOS/`executable` (`name`
    // when empty) and, unless `infoEntries` is absent, a Contents/Info.plist
    // whose dictionary holds those XML entries.
    FakeAppBundle(const std::filesystem::path& folder, const std::string& name,
                  const std::optional<std::string>& infoEntries, const std::string& executable = "",
                  const std::filesystem::path& program = "/bin/sleep");

    // The bundle folder, with symbolic links resolved as the process table
    // shows it.
    const std::filesystem::path& path() const { return path_; }

    // Runs the executable with `arguments` (sleep's thirty seconds by
    // default); returns once it has got past exec. Without `environment` it
    // inherits this process's variables.
    std::unique_ptr<ChildGroup> launch(const std::vector<std::string>& arguments = {"30"},
                                       std::optional<std::vector<std::string>> environment = std::nullopt) const;
    // The same with SIGTERM ignored, as an app that will not quit.
    std::unique_ptr<ChildGroup> launchIgnoringSigterm() const;

private:
    std::unique_ptr<ChildGroup> started(std::vector<std::string> argv,
                                        std::optional<std::vector<std::string>> environment = std::nullopt) const;

    std::filesystem::path path_;
    std::filesystem::path executable_;
};

// A suffix no other run or test shares, for the names and bundle
// identifiers of test apps: the system finds apps by both, machine-wide.
std::string uniqueSuffix();

// "<key>key</key><string>value</string>"
std::string plistText(const std::string& key, const std::string& value);
// "<key>key</key><true/>"
std::string plistTrue(const std::string& key);

} // namespace qvn::testing
