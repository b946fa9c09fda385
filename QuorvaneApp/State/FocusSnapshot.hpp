#pragma once
// What the Focus tab, the application state and the control API see of
// Focus Shield: one value, published whole.

#include "QVNCore/Services/FocusConfig.hpp"
#include "QVNCore/Services/VaultEntry.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace qvn {

struct FocusSnapshot {
    bool isActive = false;
    std::optional<double> sessionEnd;  // seconds since 1970
    std::set<std::string> blockedBundleIds;
    std::set<std::string> hiddenBundleIds;
    std::set<std::string> vaultedBundleIds;
    FocusChallenge challenge = FocusChallenge::math;
    std::int64_t graceSeconds = 300;
    std::vector<VaultEntry> vaultEntries;
    std::optional<std::string> lastError;
    std::optional<std::string> loadWarning;
    bool busy = false;
    bool vaultUnavailable = false;

    bool operator==(const FocusSnapshot&) const = default;
};

} // namespace qvn
