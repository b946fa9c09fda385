#pragma once
// How the helper installer runs its external commands (launchctl, sudo,
// osascript); tests pass a runner that records the command lines.

#include "QVNCore/KeepAwake/CommandResult.hpp"

#include <string>
#include <vector>

namespace qvn {

class HelperCommandRunning {
public:
    virtual ~HelperCommandRunning() = default;
    // Blocks until the command has ended.
    virtual CommandResult run(const std::string& executable, const std::vector<std::string>& arguments) = 0;
};

} // namespace qvn
