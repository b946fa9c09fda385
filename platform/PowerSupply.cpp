/*
 * Turns a folder of supply attribute files into one reading of power source and battery. The
 * entries are first sorted into system batteries and adapters, then the first battery's files give
 * the percentage, the charge state and a time estimate. A missing or malformed attribute counts as
 * no value rather than an error, and each caller decides what its absence means. Nothing is
 * cached, so every reading goes back to the files.
 */
#include "platform/PowerSupply.hpp"

#include "platform/Environment.hpp"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <string>
#include <vector>

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

// Rates near zero give estimates of days; the report then says it has none.
constexpr double kLongestEstimateMinutes = 100 * 60;

struct Supplies {
    std::vector<fs::path> batteries;
    bool anyAdapter = false; // a supply that reports whether it is plugged in
    bool anyOnline = false;
};

std::optional<std::string> attribute(const fs::path& supply, const char* name) {
    std::ifstream stream(supply / name);
    std::string line;
    if (!stream || !std::getline(stream, line)) return std::nullopt;
    return line;
}

// The whole line must be a number: "85" gives 85, while "85%", an empty line or a value too large
// for long long gives nothing.
std::optional<long long> numberAttribute(const fs::path& supply, const char* name) {
    const auto text = attribute(supply, name);
    if (!text) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

// Both files may be missing: an empty optional differs from "Device" and from 0, so such a battery
// counts as a present system battery.
bool isSystemBattery(const fs::path& supply) {
    return attribute(supply, "scope") != "Device" && numberAttribute(supply, "present") != 0;
}

Supplies listSupplies(const fs::path& folder) {
    std::vector<fs::path> entries;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        entries.push_back(entry->path());
    }
    // Directory order is unspecified; sorting keeps the first battery the same from one reading to
    // the next, BAT0 before BAT1.
    std::ranges::sort(entries);
    Supplies supplies;
    for (const auto& supply : entries) {
        if (attribute(supply, "type") == "Battery") {
            if (isSystemBattery(supply)) supplies.batteries.push_back(supply);
        } else if (const auto online = numberAttribute(supply, "online")) {
            // An unplugged adapter counts here too, so that its 0 can outweigh the battery's
            // status when the power source is decided.
            supplies.anyAdapter = true;
            supplies.anyOnline = supplies.anyOnline || *online != 0;
        }
    }
    return supplies;
}

std::optional<ChargeState> chargeFromStatus(const std::optional<std::string>& status) {
    if (status == "Discharging") return ChargeState::discharging;
    if (status == "Charging") return ChargeState::charging;
    if (status == "Full") return ChargeState::charged;
    if (status == "Not charging") return ChargeState::notCharging;
    return std::nullopt;
}

// Drivers report either energy (µWh, µW) or charge (µAh, µA); some sign the
// rate while discharging.
std::optional<int> minutesRemaining(const fs::path& battery, ChargeState charge) {
    if (charge != ChargeState::discharging && charge != ChargeState::charging) return std::nullopt;
    const struct {
        const char* now;
        const char* full;
        const char* rate;
    } units[] = {{"energy_now", "energy_full", "power_now"}, {"charge_now", "charge_full", "current_now"}};
    for (const auto& unit : units) {
        const auto now = numberAttribute(battery, unit.now);
        const auto rate = numberAttribute(battery, unit.rate);
        // An incomplete set of files or a zero rate, which would divide by zero, passes on to the
        // other unit.
        if (!now || !rate || *rate == 0) continue;
        const auto full = numberAttribute(battery, unit.full);
        if (charge == ChargeState::charging && !full) continue;
        const double left = charge == ChargeState::charging ? double(*full - *now) : double(*now);
        // Amount over rate is hours, whichever unit both share: 30000000 µWh at 15000000 µW is 2
        // hours, 120 minutes. The absolute value takes care of signed rates.
        const double minutes = left * 60.0 / std::abs(double(*rate));
        // The result is negative when a charging battery already holds more than its stated full
        // amount.
        if (minutes < 0 || minutes > kLongestEstimateMinutes) return std::nullopt;
        return static_cast<int>(minutes + 0.5);
    }
    return std::nullopt;
}

} // namespace

fs::path powerSupplyFolder() {
    return nonEmptyEnvironmentValue(kPowerSupplyFolderVariable).value_or("/sys/class/power_supply");
}

PowerSupplyReading readPowerSupply(const fs::path& folder) {
    const auto supplies = listSupplies(folder);
    if (supplies.batteries.empty()) return {};
    const fs::path& battery = supplies.batteries.front();
    const auto status = chargeFromStatus(attribute(battery, "status"));
    // Without an adapter to ask, the battery's own status says where power comes from.
    const bool onAC = supplies.anyOnline || (!supplies.anyAdapter && status != ChargeState::discharging);
    PowerSupplyReading reading{onAC, std::nullopt};
    const auto percent = numberAttribute(battery, "capacity");
    // Without a usable percentage the power source is still reported, just with no battery.
    if (!percent || *percent < 0 || *percent > 100) return reading;
    // An unknown status follows the power source, so the battery is not shown as discharging while
    // on AC.
    const auto charge = status.value_or(onAC ? ChargeState::notCharging : ChargeState::discharging);
    reading.battery = BatteryReading{static_cast<int>(*percent), charge, minutesRemaining(battery, charge)};
    return reading;
}

} // namespace qvn::platform
