#pragma once
// `pmset -g batt`: where power comes from and how the battery stands, in
// the lines macOS prints.
//
// The reading comes from the "battery" member of var/pmset.json when it is
// an object, so tests and users can choose AC or battery power:
//   {"source": "AC" | "Battery",  anything but "Battery" means AC
//    "percent": 0..100,           absent: no battery line (a desktop Mac)
//    "charging": bool,            on AC; absent: charging below 100 %
//    "minutesRemaining": n}       absent: "(no estimate)"
// Otherwise it comes from the machine's power supplies (see PowerSupply.hpp).

#include "PmsetTool.hpp"

#include "platform/PowerSupply.hpp"

#include <string>

namespace qvn::pmset {

// Nothing when the state holds no "battery" object.
std::optional<platform::PowerSupplyReading> storedReading(const nlohmann::json& state);

std::string batteryReport(const platform::PowerSupplyReading& reading);

int printBattery(const Arguments& arguments); // -g batt

} // namespace qvn::pmset
