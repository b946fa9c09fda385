#pragma once
// What a launch-agent definition asks of the supervisor: the keys this
// launchctl honours. Others (ProcessType, ...) are read past.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvn::launchctl {

struct LaunchJob {
    std::string label;
    std::vector<std::string> programArguments; // the program first
    bool runAtLoad = false;
    bool keepAlive = false;
    int throttleSeconds = 10; // launchd's own default
    std::optional<std::string> standardOutPath;
    std::optional<std::string> standardErrorPath;
};

// Throws std::runtime_error saying what is wrong when the file cannot be
// read or lacks a label (without "/") or a program.
LaunchJob readLaunchJob(const std::filesystem::path& definition);

} // namespace qvn::launchctl
