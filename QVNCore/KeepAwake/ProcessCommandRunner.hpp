#pragma once
// The installer's face of MergedOutputRunner: the same run, with the output
// trimmed and a launch failure turned into a result.

#include "QVNCore/KeepAwake/HelperCommandRunning.hpp"

namespace qvn {

class ProcessCommandRunner final : public HelperCommandRunning {
public:
    // A command that cannot be launched gives status -1 with the reason as
    // its output; one ended by a signal gives the signal's number.
    CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) override;
};

} // namespace qvn
