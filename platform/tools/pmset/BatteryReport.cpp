/*
 * Turns a power reading into the battery report, taking the reading from the stored state if it
 * has a "battery" object and from the machine's power supplies otherwise. Stored members are
 * checked one at a time: a number of the wrong type or out of range counts as absent, and so does
 * a "charging" that is not a boolean. Both sources end in the same reading type, so the text is
 * built in one place.
 */
#include "BatteryReport.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <charconv>
#include <iostream>

namespace qvn::pmset {
namespace {

using platform::ChargeState;

// macOS shows the battery's registry identifier here; nothing reads it.
constexpr const char* kBatteryLine = " -InternalBattery-0 (id=4390918)\t";

std::string decimal(int value) {
    std::array<char, 16> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
    return std::string(digits.data(), end);
}

// 125 minutes give "2:05": the remainder 5 is a single digit and gets a leading zero, while the
// hours stay unpadded.
std::string hoursAndMinutes(int minutes) {
    const std::string tail = decimal(minutes % 60);
    return decimal(minutes / 60) + ":" + (tail.size() == 1 ? "0" : "") + tail;
}

std::string estimate(const platform::BatteryReading& battery) {
    return battery.minutesRemaining ? hoursAndMinutes(*battery.minutesRemaining) + " remaining" : "(no estimate)";
}

std::string chargeText(const platform::BatteryReading& battery) {
    switch (battery.charge) {
    case ChargeState::discharging: return "discharging; " + estimate(battery);
    case ChargeState::charging: return "charging; " + estimate(battery);
    case ChargeState::charged: return "charged; 0:00 remaining";
    case ChargeState::notCharging: return "AC attached; not charging";
    }
    return "";
}

// Off AC the battery is discharging whatever "charging" says. On AC a stored boolean wins even at
// 100 percent; without one, 100 gives charged and 99 gives charging.
ChargeState storedCharge(const nlohmann::json& battery, bool onAC, int percent) {
    if (!onAC) return ChargeState::discharging;
    const auto charging = battery.find("charging");
    if (charging != battery.end() && charging->is_boolean()) {
        return charging->get<bool>() ? ChargeState::charging : ChargeState::notCharging;
    }
    return percent >= 100 ? ChargeState::charged : ChargeState::charging;
}

// Accepts whole numbers from 0 to `highest`; 80.0 is a floating-point value in JSON and is turned
// down.
std::optional<int> storedInteger(const nlohmann::json& battery, const char* key, int highest) {
    const auto value = battery.find(key);
    if (value == battery.end() || !value->is_number_integer()) return std::nullopt;
    // Read in a wider type so that the range check comes before the narrowing to int.
    const auto number = value->get<long long>();
    if (number < 0 || number > highest) return std::nullopt;
    return static_cast<int>(number);
}

} // namespace

std::optional<platform::PowerSupplyReading> storedReading(const nlohmann::json& state) {
    const auto battery = state.find("battery");
    if (battery == state.end() || !battery->is_object()) return std::nullopt;
    // A missing source becomes null, which differs from "Battery" and so means AC.
    platform::PowerSupplyReading reading{battery->value("source", nlohmann::json()) != "Battery", std::nullopt};
    // Without a usable percent the reading has no battery at all, and the other battery members
    // are not looked at. The limit for the minutes is 5999, which prints as "99:59".
    if (const auto percent = storedInteger(*battery, "percent", 100)) {
        reading.battery = platform::BatteryReading{*percent, storedCharge(*battery, reading.onAC, *percent),
                                                   storedInteger(*battery, "minutesRemaining", 99 * 60 + 59)};
    }
    return reading;
}

std::string batteryReport(const platform::PowerSupplyReading& reading) {
    std::string report = reading.onAC ? "Now drawing from 'AC Power'\n" : "Now drawing from 'Battery Power'\n";
    if (reading.battery) {
        report += kBatteryLine + decimal(reading.battery->percent) + "%; " + chargeText(*reading.battery) +
                  " present: true\n";
    }
    return report;
}

int printBattery(const Arguments&) {
    const auto stored = storedReading(state().read());
    std::cout << batteryReport(stored ? *stored : platform::readPowerSupply(platform::powerSupplyFolder()));
    return 0;
}

} // namespace qvn::pmset
