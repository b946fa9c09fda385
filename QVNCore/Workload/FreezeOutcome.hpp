#pragma once
// What a freeze or a thaw did.

#include <optional>
#include <string>

namespace qvn {

struct FreezeOutcome {
    bool ok = false;
    // Freeze: pids recorded. Thaw: processes the first SIGCONT reached.
    int procs = 0;
    std::optional<std::string> error; // a refusal or failure the user reads
    bool operator==(const FreezeOutcome&) const = default;
};

} // namespace qvn
