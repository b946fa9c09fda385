/*
 * Maps the battery state and the grace flags to one action, so a running grace period is neither
 * started twice nor left running once the critical condition ends.
 */
#include "QVNCore/KeepAwake/BatteryGuard.hpp"

namespace qvn::BatteryGuard {

BatteryAction evaluate(const PowerSnapshot& power, bool protect, bool graceEnabled, bool graceActive) {
    const bool critical = protect && !power.onAC && power.percent && *power.percent <= 2;
    if (critical) {
        if (graceActive) return BatteryAction::none;
        return graceEnabled ? BatteryAction::beginGrace : BatteryAction::restoreNow;
    }
    // Also reached when protection is switched off or the charge becomes unknown during a grace
    // period, not only when power returns.
    return graceActive ? BatteryAction::cancelGrace : BatteryAction::none;
}

} // namespace qvn::BatteryGuard
