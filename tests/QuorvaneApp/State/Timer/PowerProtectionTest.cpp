/*
 * Checks how power readings and the app's configuration become the rows, chips and switches of the
 * power protection view. A missing reading is kept apart from a false one throughout.
 * powerProtection is called again after each configuration change, since its result is a value
 * built from the config passed in. The switch rows and protectionValue are tested together, so
 * that a row cannot report another row's setting.
 */
#include "QuorvaneApp/State/Timer/PowerProtection.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qvn {
namespace {

TEST(PowerProtection, PowerRowReadsTheReading) {
    // No reading gives no row at all, whereas a reading without a percentage still gives a row and
    // only leaves the percentage empty.
    EXPECT_EQ(powerRow(std::nullopt), std::nullopt);
    EXPECT_EQ(powerRow(PowerSnapshot{true, 100}), (PowerRow{uiKey("On charger"), "bolt.fill", "100%", palette::teal}));
    EXPECT_EQ(powerRow(PowerSnapshot{false, std::nullopt}),
              (PowerRow{uiKey("On battery"), "battery.50", std::nullopt, palette::amber}));
}

TEST(PowerProtection, LowPowerStateHasThreeFaces) {
    // An unknown state shares its colour with OFF, so the dash is what tells the two apart.
    EXPECT_EQ(lowPowerState(std::nullopt), (LowPowerState{verbatim("—"), palette::slate}));
    EXPECT_EQ(lowPowerState(true), (LowPowerState{uiKey("ON"), palette::teal}));
    EXPECT_EQ(lowPowerState(false), (LowPowerState{uiKey("OFF"), palette::slate}));
}

// Joins the chip texts in display order and stars the selected ones, so one string comparison
// covers order, text and selection.
std::string selectedChips(const PowerProtection& protection) {
    std::string selected;
    for (const ReminderChip& chip : protection.chips) selected += chip.text + (chip.selected ? "* " : " ");
    return selected;
}

TEST(PowerProtection, GraceAndRemindersFollowTheirSwitches) {
    AppConfig config;
    config.forceSleep = false;
    config.batteryNotify = true;
    // The percentages are stored as 3, 10, yet the chips come out as 10, 5, 3: the configuration
    // decides the selection, not the order.
    config.batteryWarnPercents = {3, 10};
    PowerProtection protection = powerProtection(config);
    EXPECT_FALSE(protection.graceEnabled);
    EXPECT_TRUE(protection.graceNoteShown);
    EXPECT_TRUE(protection.remindersShown);
    EXPECT_EQ(selectedChips(protection), "10%* 5% 3%* ");
    // In "%1%" the first two characters are the marker and the last is a literal percent sign, so
    // the argument is a bare "5".
    EXPECT_EQ(protection.chips[1].tooltip, uiKey("Send a low-battery reminder at %1%.", {"5"}));
    EXPECT_EQ(protection.chips[1].accessibleName, uiKey("Notify at %1 percent", {"5"}));

    config.forceSleep = true;
    config.batteryNotify = false;
    config.batteryWarnPercents = {};
    protection = powerProtection(config);
    EXPECT_TRUE(protection.graceEnabled);
    EXPECT_FALSE(protection.graceNoteShown);
    EXPECT_FALSE(protection.remindersShown);
    EXPECT_EQ(selectedChips(protection), "10% 5% 3% ");
}

TEST(PowerProtection, EachSwitchShowsItsOwnKey) {
    for (const SwitchRow& row : protectionSwitchRows()) {
        AppConfig config;
        config.lowMotionInLowPower = config.keepDisplayAwake = config.batteryProtect = config.forceSleep =
            config.sleepGrace = config.batteryNotify = false;
        EXPECT_FALSE(protectionValue(config, row.setting)) << row.title.text;
        // Turns on one field at a time with the others off. A count of exactly 1 shows that the
        // row reads one of these fields; 0 would mean none and 2 a mix.
        int on = 0;
        for (bool* field : {&config.lowMotionInLowPower, &config.keepDisplayAwake, &config.batteryProtect,
                            &config.forceSleep, &config.sleepGrace, &config.batteryNotify}) {
            *field = true;
            on += protectionValue(config, row.setting) ? 1 : 0;
            *field = false;
        }
        EXPECT_EQ(on, 1) << row.title.text;
    }
}

} // namespace
} // namespace qvn
