#pragma once
// What the app may do about a process that keeps the Mac awake: stop the
// caffeinate command, ask a regular app to quit, or leave it alone. The
// order of the checks keeps system processes safe: whatever cannot be named
// for sure is left alone.

#include "QVNCore/Support/EnumTexts.hpp"
#include "QVNCore/Workload/SleepAssertion.hpp"

namespace qvn {

enum class BlockerAction { stop, quit, system };

template <>
struct EnumTexts<BlockerAction> {
    static constexpr std::array<EnumText<BlockerAction>, 3> cases{{
        {BlockerAction::stop, "stop"},
        {BlockerAction::quit, "quit"},
        {BlockerAction::system, "system"},
    }};
};

// Reads the holder's executable and the workspace afresh. The executable is
// named by the macOS path it stands for, so a stand-in running from the
// platform root counts as the system's own program.
BlockerAction blockerAction(const SleepAssertion& assertion);

} // namespace qvn
