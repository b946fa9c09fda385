#pragma once
// The operating system's own Low Power Mode switch, as pmset keeps it
// (the platform root's pmset state, setting "lowpowermode").

namespace qvn::platform {

// False when the setting is missing or unreadable.
bool lowPowerModeEnabled();

} // namespace qvn::platform
