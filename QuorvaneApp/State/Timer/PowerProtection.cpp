/*
 * Turns a power snapshot and the configuration into plain values that a view can draw and compare.
 * The switch table and protectionValue meet in ProtectionSetting: a row names its setting, and
 * that setting reads the row's current value from the configuration. Apart from that constant
 * table nothing is kept between calls, so a changed reading or configuration needs a new call.
 */
#include "QuorvaneApp/State/Timer/PowerProtection.hpp"

#include "QuorvaneApp/State/SymbolName.hpp"

#include <algorithm>

namespace qvn {

std::optional<PowerRow> powerRow(const std::optional<PowerSnapshot>& power) {
    if (!power) return std::nullopt;
    PowerRow row;
    row.label = power->onAC ? uiKey("On charger") : uiKey("On battery");
    row.symbol = power->onAC ? symbolName("bolt.fill") : symbolName("battery.50");
    // A missing percentage leaves only this text empty; the label, symbol and colour are still set
    // from the charger state.
    if (power->percent) row.percent = std::to_string(*power->percent) + "%";
    row.percentColour = power->onAC ? palette::teal : palette::amber;
    return row;
}

LowPowerState lowPowerState(std::optional<bool> lowPowerMode) {
    // An unknown state shares the slate colour of OFF, so only the dash tells the two apart.
    if (!lowPowerMode) return {verbatim("—"), palette::slate};
    if (*lowPowerMode) return {uiKey("ON"), palette::teal};
    return {uiKey("OFF"), palette::slate};
}

const std::vector<SwitchRow>& protectionSwitchRows() {
    // Built once, on the first call, and returned by reference afterwards, so callers share one
    // table and need no copy.
    static const std::vector<SwitchRow> rows{
        {ProtectionSetting::lowMotionInLowPower, uiKey("Low Motion in Low Power Mode"),
         uiKey("Turns off glass blur and spring animations in this app while macOS Low Power Mode is on.")},
        {ProtectionSetting::keepDisplayAwake, uiKey("Keep display awake"),
         uiKey("Holds a display assertion while a session is active.")},
        {ProtectionSetting::batteryProtect, uiKey("Battery protection (≤2%)"),
         uiKey("Restores sleep automatically so macOS can shut down cleanly.")},
        {ProtectionSetting::forceSleep, uiKey("Force sleep at ≤2%"),
         uiKey("Sleep immediately at critical battery, even with the lid open.")},
        {ProtectionSetting::sleepGrace, uiKey("One-minute grace"),
         uiKey("Wait 60 seconds for a charger before the forced sleep.")},
        {ProtectionSetting::batteryNotify, uiKey("Low-battery notifications"),
         uiKey("Reminders while a session is active. Allow Quorvane in System Settings → Notifications.")},
    };
    return rows;
}

bool protectionValue(const AppConfig& config, ProtectionSetting setting) {
    // There is no default case, so a compiler can warn when a new setting is not handled; the
    // return after the switch covers values outside the enumerators.
    switch (setting) {
    case ProtectionSetting::lowMotionInLowPower:
        return config.lowMotionInLowPower;
    case ProtectionSetting::keepDisplayAwake:
        return config.keepDisplayAwake;
    case ProtectionSetting::batteryProtect:
        return config.batteryProtect;
    case ProtectionSetting::forceSleep:
        return config.forceSleep;
    case ProtectionSetting::sleepGrace:
        return config.sleepGrace;
    case ProtectionSetting::batteryNotify:
        return config.batteryNotify;
    }
    return false;
}

PowerProtection powerProtection(const AppConfig& config) {
    PowerProtection protection;
    protection.graceEnabled = config.forceSleep;
    protection.graceNoteShown = !config.forceSleep;
    protection.remindersShown = config.batteryNotify;
    // The chips are built even when notifications are off, since remindersShown alone says whether
    // to show them. A configured percentage outside these three gets no chip: with 20 and 5
    // stored, only the 5 chip is selected.
    for (const std::int64_t percent : {10, 5, 3}) {
        const std::string number = std::to_string(percent);
        const bool selected = std::ranges::find(config.batteryWarnPercents, percent) != config.batteryWarnPercents.end();
        // The argument is the bare number. In "%1%." the second percent sign is followed by no
        // digit, so it is not a marker and stays: 10 gives "at 10%."
        protection.chips.push_back({percent, number + "%", selected,
                                    uiKey("Send a low-battery reminder at %1%.", {number}),
                                    uiKey("Notify at %1 percent", {number})});
    }
    return protection;
}

} // namespace qvn
