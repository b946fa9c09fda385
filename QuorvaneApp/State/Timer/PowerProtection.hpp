#pragma once
// The Timer tab's power cards: the power row, the Low Power Mode state, the
// protection switches with their notes and the low-battery reminder chips.
// Each switch shows one key of the configuration.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/PowerReading.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qvn {

struct PowerRow {
    UIText label;
    std::string_view symbol;
    // "57%"; nothing when the percentage is unknown.
    std::optional<std::string> percent;
    Srgb percentColour;

    bool operator==(const PowerRow&) const = default;
};

// Nothing until the first power reading.
std::optional<PowerRow> powerRow(const std::optional<PowerSnapshot>& power);

// "ON", "OFF" or "—"; the popover shows the same.
struct LowPowerState {
    UIText text;
    Srgb colour;

    bool operator==(const LowPowerState&) const = default;
};
LowPowerState lowPowerState(std::optional<bool> lowPowerMode);

enum class ProtectionSetting { lowMotionInLowPower, keepDisplayAwake, batteryProtect, forceSleep, sleepGrace,
                               batteryNotify };

struct SwitchRow {
    ProtectionSetting setting;
    UIText title;
    UIText detail;

    bool operator==(const SwitchRow&) const = default;
};
// The labelled switches, in the order they stand.
const std::vector<SwitchRow>& protectionSwitchRows();
bool protectionValue(const AppConfig& config, ProtectionSetting setting);

struct ReminderChip {
    std::int64_t percent = 0;
    std::string text;  // "10%"
    bool selected = false;
    UIText tooltip;
    UIText accessibleName;

    bool operator==(const ReminderChip&) const = default;
};

struct PowerProtection {
    // The grace switch works only with force sleep on; the note says so.
    bool graceEnabled = false;
    bool graceNoteShown = false;
    // "Warn me at" and its note, only while notifications are on.
    bool remindersShown = false;
    // 10, 5 and 3, in that order.
    std::vector<ReminderChip> chips;

    bool operator==(const PowerProtection&) const = default;
};
PowerProtection powerProtection(const AppConfig& config);

} // namespace qvn
