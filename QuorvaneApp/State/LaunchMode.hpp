#pragma once
// How the app was asked to launch, from its environment, and what launch
// raises and shows for it. A mode variable counts as present whatever its
// value, an empty one included; QVN_SMOKE_SHEET is compared exactly.

#include "QuorvaneApp/State/EnvironmentLookup.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"

#include <optional>

namespace qvn {

struct LaunchMode {
    bool smokeDashboard = false;  // QVN_SMOKE_DASHBOARD
    bool skipSetup = false;       // QVN_SKIP_SETUP
    bool installHelper = false;   // QVN_INSTALL_HELPER
    bool smokeFeedback = false;   // QVN_SMOKE_SHEET=feedback
    bool smokeTour = false;       // QVN_SMOKE_SHEET=tour

    static LaunchMode from(const EnvironmentLookup& variables);
    bool operator==(const LaunchMode&) const = default;
};

// The sheets launch raises. A field left empty is not touched: the setup
// decision is skipped in the smoke and skip-setup modes, and the tour and
// feedback sheets are only ever raised, never lowered.
struct LaunchSheets {
    std::optional<bool> setupVisible;
    bool raiseTour = false;
    bool raiseFeedback = false;

    bool operator==(const LaunchSheets&) const = default;
};

LaunchSheets launchSheets(const LaunchMode& mode, const AppConfig& config);

// The dashboard at the end of launch.
enum class LaunchDashboard {
    smoke,      // 640 × 600 without activation, also while installing
    none,       // the headless install shows nothing
    activated,  // the saved or the minimum frame, with activation
};

LaunchDashboard launchDashboard(const LaunchMode& mode);

} // namespace qvn
