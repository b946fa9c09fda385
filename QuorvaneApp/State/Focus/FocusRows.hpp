#pragma once
// The Focus tab's app list: one row per installed app, per running app the
// installed list lacks, and per id a hide or block rule names with no such
// app. Vaulted apps and this program itself never get a row. Managed rows
// come first, then names in the file browser's order. Pure: evaluated again
// whenever its inputs change, nothing cached between evaluations.

#include "QuorvaneApp/State/FocusAppMode.hpp"
#include "QuorvaneApp/State/FocusSnapshot.hpp"
#include "QuorvaneApp/State/InstalledAppsStore.hpp"
#include "QVNCore/Services/VaultError.hpp"
#include "QVNCore/Workload/RunningAppListing.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qvn {

class AppVault;

namespace FocusTab {

struct AppRow {
    std::string bundleId;  // the row's identity
    std::string name;
    std::string path;      // the .app bundle; empty when none is known
    bool running = false;
    FocusAppMode mode = FocusAppMode::off;  // never vault
    bool canVault = false;

    bool operator==(const AppRow&) const = default;
};

using VaultEligibilityCheck = std::function<VaultEligibility(const std::string& bundleId, const std::string& bundlePath)>;

struct RowInputs {
    const FocusSnapshot& focus;
    const std::vector<InstalledApp>& installed;
    const std::vector<RunningApp>& running;
    const std::map<std::string, VaultEligibility>& eligibility;
    // Asked only for a running app that the eligibility map lacks.
    VaultEligibilityCheck vaultEligibility;
    // This program's own; nothing is dropped without one.
    std::optional<std::string> ownBundleId;
    // As typed: never trimmed.
    std::string query;
};

// Hidden beats blocked; neither is Off.
FocusAppMode ruleMode(const FocusSnapshot& focus, const std::string& bundleId);

std::vector<AppRow> rows(const RowInputs& inputs);

// The vault's own check, asked at the moment of the call.
VaultEligibilityCheck eligibilityOf(const AppVault& vault);

} // namespace FocusTab
} // namespace qvn
