#pragma once
// The machine's power source and system battery as Linux lists them under
// /sys/class/power_supply: one folder per supply, each with a `type` file
// ("Battery", "Mains", "USB", ...) and the attributes of that type.

#include <filesystem>
#include <optional>

namespace qvn::platform {

// Tests point the stand-ins at a fixture folder through this variable.
inline constexpr const char* kPowerSupplyFolderVariable = "QVN_POWER_SUPPLY_DIR";

enum class ChargeState { discharging, charging, charged, notCharging };

struct BatteryReading {
    int percent = 0;
    ChargeState charge = ChargeState::discharging;
    std::optional<int> minutesRemaining; // until empty, or until full when charging
    bool operator==(const BatteryReading&) const = default;
};

struct PowerSupplyReading {
    bool onAC = true;
    std::optional<BatteryReading> battery; // none: no battery, or no charge level to show
    bool operator==(const PowerSupplyReading&) const = default;
};

// $QVN_POWER_SUPPLY_DIR when set, else /sys/class/power_supply.
std::filesystem::path powerSupplyFolder();

// Reads the first system battery (peripheral batteries, such as a wireless
// mouse's, are skipped). A machine without one runs on AC.
PowerSupplyReading readPowerSupply(const std::filesystem::path& folder);

} // namespace qvn::platform
