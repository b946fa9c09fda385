#pragma once
// Runs a command to its end with standard output and standard error on one
// pipe, without a time limit: for commands that wait on the user, such as an
// administrator prompt, and for the installer's commands. The output is
// returned as written, not trimmed.

#include <cstdint>
#include <string>
#include <vector>

namespace qvn {

struct MergedOutput {
    std::int32_t status = 0; // exit status, or the signal that ended it (-1: lost)
    std::string output;      // decoded with replacement characters
    bool operator==(const MergedOutput&) const = default;
};

class MergedOutputRunning {
public:
    virtual ~MergedOutputRunning() = default;
    // Blocks until the command ends. Throws std::runtime_error (a
    // platform::SpawnError) whose what() is the launch error when the command
    // cannot be started.
    virtual MergedOutput run(const std::string& executable, const std::vector<std::string>& arguments) const = 0;
};

class MergedOutputRunner final : public MergedOutputRunning {
public:
    MergedOutput run(const std::string& executable, const std::vector<std::string>& arguments) const override;
};

} // namespace qvn
