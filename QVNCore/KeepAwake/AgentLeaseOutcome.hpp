#pragma once
// The answer to a wake-lease request: whether the lease now keeps the Mac
// awake, and if not, why.

#include <optional>
#include <string>

namespace qvn {

struct AgentLeaseOutcome {
    bool effective = false;
    // "manual session active", "sleep now override", "battery critical", or
    // the text of the last failed helper exchange.
    std::optional<std::string> reason;

    bool operator==(const AgentLeaseOutcome&) const = default;
};

} // namespace qvn
