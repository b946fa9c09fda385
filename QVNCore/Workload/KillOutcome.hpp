#pragma once
// What a kill did.

#include <optional>
#include <string>

namespace qvn {

struct KillOutcome {
    bool ok = false;      // false when refused or not running
    int terminated = 0;   // alive at the start, gone after the grace period
    int forced = 0;       // reached by SIGKILL
    std::optional<std::string> error; // a refusal the user reads
    bool operator==(const KillOutcome&) const = default;
};

} // namespace qvn
