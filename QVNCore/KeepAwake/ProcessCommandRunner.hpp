#pragma once
// Runs a command as a child process without a time limit and gathers its
// output: standard output and standard error share one pipe.

#include "QVNCore/KeepAwake/HelperCommandRunning.hpp"

namespace qvn {

class ProcessCommandRunner final : public HelperCommandRunning {
public:
    // A command that cannot be launched gives status -1 with the reason as
    // its output; one ended by a signal gives the signal's number.
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) override;
};

} // namespace qvn
