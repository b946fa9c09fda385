#pragma once
// What the views and the control API derive from the session, the helper
// and the power state, as pure functions of the published values.

#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/PowerReading.hpp"
#include "QVNCore/KeepAwake/SessionSnapshot.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace qvn {

// "Sleep normal", "Awake 01:30" or "Awake forever".
std::string statusTitle(const SessionSnapshot& snapshot);

// The banner of a session that ended while the helper could not give sleep
// back, quoting the helper's error.
std::string sleepNotRestoredText(std::string_view error);

// The helper answered and no error stands.
bool helperReady(const std::optional<bool>& helperSleepDisabled, const std::optional<std::string>& helperError);

// Only during a session on battery power.
std::optional<std::string> batteryWarning(const SessionSnapshot& snapshot, const std::optional<PowerSnapshot>& power,
                                          const AppConfig& config);

// QVN_LOW_MOTION=1, else (when the setting allows) Low Power Mode as the
// helper last reported it, else as the system says now (asked only then).
struct LowMotionInputs {
    std::optional<std::string> variable;
    bool lowMotionInLowPower = false;
    std::optional<bool> helperLowPowerMode;
};
template <class SystemLowPower>
bool lowMotion(const LowMotionInputs& inputs, SystemLowPower&& systemLowPower) {
    if (inputs.variable == "1") return true;
    if (!inputs.lowMotionInLowPower) return false;
    if (inputs.helperLowPowerMode) return *inputs.helperLowPowerMode;
    return systemLowPower();
}

} // namespace qvn
