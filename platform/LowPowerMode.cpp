/*
 * Reads the pmset state afresh at each call. Only the integer 1 counts as on; a Boolean true or
 * the text "1" reads as off.
 */
#include "platform/LowPowerMode.hpp"

#include "platform/PlatformRoot.hpp"
#include "platform/StandInState.hpp"

#include <nlohmann/json.hpp>

namespace qvn::platform {

bool lowPowerModeEnabled() {
    const nlohmann::json settings = StandInState(platformRoot(), "pmset").read().value("settings", nlohmann::json::object());
    const auto flag = settings.find("lowpowermode");
    return flag != settings.end() && flag->is_number_integer() && flag->get<int>() == 1;
}

} // namespace qvn::platform
