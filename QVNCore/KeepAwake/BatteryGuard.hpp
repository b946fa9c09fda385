#pragma once
// The battery rule: what keeping the Mac awake must do about a critical
// battery.

#include "QVNCore/KeepAwake/PowerReading.hpp"

namespace qvn {

enum class BatteryAction { none, beginGrace, cancelGrace, restoreNow };

namespace BatteryGuard {

// Critical means protected, on battery, and a known charge of 2 % or less;
// an unknown charge is never critical here.
BatteryAction evaluate(const PowerSnapshot& power, bool protect, bool graceEnabled, bool graceActive);

} // namespace BatteryGuard

} // namespace qvn
