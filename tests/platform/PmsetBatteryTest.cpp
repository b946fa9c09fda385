/*
 * Checks battery reporting at two levels. The PowerSupply test writes folders shaped like Linux's
 * power_supply tree and compares the readings taken from them. The PmsetBattery tests run pmset -g
 * batt and check its text, which comes from the reading stored in var/pmset.json if it is usable,
 * then from the supply folders, and finally defaults to AC. An environment variable carries the
 * supply folder to the pmset process.
 */
#include "QVNCore/Process/BoundedProcess.hpp"
#include "platform/PowerSupply.hpp"
#include "support/PlatformFixture.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>

namespace qvn {
namespace {

using platform::BatteryReading;
using platform::ChargeState;
using platform::PowerSupplyReading;

using Attributes = std::map<std::string, std::string>;
using Supplies = std::map<std::string, Attributes>; // folder name → its attribute files

void writeSupplies(const std::filesystem::path& folder, const Supplies& supplies) {
    for (const auto& [name, attributes] : supplies) {
        std::filesystem::create_directories(folder / name);
        // Each value ends in a newline, as the kernel's attribute files do.
        for (const auto& [attribute, value] : attributes) std::ofstream(folder / name / attribute) << value << '\n';
    }
}

const Attributes kMainsOffline{{"type", "Mains"}, {"online", "0"}};
const Attributes kMainsOnline{{"type", "Mains"}, {"online", "1"}};

// Minutes come from the energy or charge left to move, divided by the rate. Unplugged: 32000000 /
// 10000000 = 3.2 hours, so 192 minutes. Charging: (5000000 - 3000000) / 1000000 = 2 hours, so 120,
// with the sign of the rate ignored. A missing or zero rate gives no estimate. Without an adapter
// folder the battery's status decides the source: Discharging means battery power, Full means AC.
// A device's battery or an empty bay has no say in it, even when its status reads Discharging.
TEST(PowerSupply, ReadsTheSystemBatteryAndThePowerSource) {
    const struct {
        const char* name;
        Supplies supplies;
        PowerSupplyReading expected;
    } cases[] = {
        {"no supplies", {}, {true, std::nullopt}},
        {"desktop with a plugged adapter", {{"AC", kMainsOnline}}, {true, std::nullopt}},
        {"unplugged laptop, energy units",
         {{"AC", kMainsOffline},
          {"BAT0",
           {{"type", "Battery"}, {"capacity", "85"}, {"status", "Discharging"},
            {"energy_now", "32000000"}, {"power_now", "10000000"}}}},
         {false, BatteryReading{85, ChargeState::discharging, 192}}},
        {"charging laptop, charge units with a signed rate",
         {{"ADP1", kMainsOnline},
          {"BAT1",
           {{"type", "Battery"}, {"capacity", "60"}, {"status", "Charging"}, {"charge_now", "3000000"},
            {"charge_full", "5000000"}, {"current_now", "-1000000"}}}},
         {true, BatteryReading{60, ChargeState::charging, 120}}},
        {"full battery and no adapter folder",
         {{"BAT0", {{"type", "Battery"}, {"capacity", "100"}, {"status", "Full"}}}},
         {true, BatteryReading{100, ChargeState::charged, std::nullopt}}},
        {"discharging with no adapter folder and no rate",
         {{"BAT0", {{"type", "Battery"}, {"capacity", "40"}, {"status", "Discharging"}, {"power_now", "0"}}}},
         {false, BatteryReading{40, ChargeState::discharging, std::nullopt}}},
        {"plugged in, status unknown",
         {{"AC", kMainsOnline}, {"BAT0", {{"type", "Battery"}, {"capacity", "80"}, {"status", "Unknown"}}}},
         {true, BatteryReading{80, ChargeState::notCharging, std::nullopt}}},
        {"the first of two batteries",
         {{"AC", kMainsOffline},
          {"BAT1", {{"type", "Battery"}, {"capacity", "90"}, {"status", "Discharging"}}},
          {"BAT0", {{"type", "Battery"}, {"capacity", "30"}, {"status", "Discharging"}}}},
         {false, BatteryReading{30, ChargeState::discharging, std::nullopt}}},
        {"a wireless mouse's battery is not the machine's",
         {{"hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "20"}, {"status", "Discharging"}}}},
         {true, std::nullopt}},
        {"an empty battery bay",
         {{"BAT0", {{"type", "Battery"}, {"present", "0"}, {"status", "Discharging"}}}},
         {true, std::nullopt}},
        {"unplugged with an unreadable charge level",
         {{"AC", kMainsOffline}, {"BAT0", {{"type", "Battery"}, {"capacity", "8x"}, {"status", "Discharging"}}}},
         {false, std::nullopt}},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so no supply from an earlier one is read again.
        testing::TempDir folder;
        writeSupplies(folder.path(), c.supplies);
        EXPECT_EQ(platform::readPowerSupply(folder.path()), c.expected) << c.name;
    }
    // A folder that does not exist reads like a machine without supplies: on AC, no battery.
    EXPECT_EQ(platform::readPowerSupply("/nonexistent/power_supply"), (PowerSupplyReading{true, std::nullopt}));
}

// Every run reads an empty supply folder unless a test fills it, so no
// result depends on this machine's battery.
class PmsetBattery : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        // The earlier value is copied before it is overwritten, so TearDown can restore it.
        if (const char* previous = std::getenv(platform::kPowerSupplyFolderVariable)) saved_ = previous;
        ::setenv(platform::kPowerSupplyFolderVariable, supplies_.path().c_str(), 1);
    }

    void TearDown() override {
        // A variable that was unset before must be removed again, not left empty.
        if (saved_) {
            ::setenv(platform::kPowerSupplyFolderVariable, saved_->c_str(), 1);
        } else {
            ::unsetenv(platform::kPowerSupplyFolderVariable);
        }
        PlatformFixture::TearDown();
    }

    static std::string batt() { return BoundedProcess::run("/usr/bin/pmset", {"-g", "batt"}, 10.0).stdoutText; }

    // The argument is pasted in as JSON, not quoted, so it must be a complete JSON value such as
    // {"source": "AC"}.
    void setBattery(const std::string& battery) const {
        writeRootFile("var/pmset.json", R"({"battery": )" + battery + "}");
    }

    testing::TempDir supplies_;
    std::optional<std::string> saved_;
};

// Minutes are printed as hours and two digits: 192 becomes 3:12 and 65 becomes 1:05. On AC, 100
// percent reads as charged with 0:00 remaining, and a lower level as charging unless "charging" is
// false. A missing percentage or one above 100 drops the battery line but keeps the stored source.
// An empty object falls through to the empty supply folder, hence AC.
TEST_F(PmsetBattery, PrintsTheStoredReading) {
    const struct {
        const char* battery;
        const char* expected;
    } cases[] = {
        {R"({"source": "Battery", "percent": 85, "minutesRemaining": 192})",
         "Now drawing from 'Battery Power'\n -InternalBattery-0 (id=4390918)\t85%; discharging; 3:12 remaining "
         "present: true\n"},
        {R"({"source": "Battery", "percent": 7})",
         "Now drawing from 'Battery Power'\n -InternalBattery-0 (id=4390918)\t7%; discharging; (no estimate) "
         "present: true\n"},
        {R"({"source": "AC", "percent": 100})",
         "Now drawing from 'AC Power'\n -InternalBattery-0 (id=4390918)\t100%; charged; 0:00 remaining "
         "present: true\n"},
        {R"({"source": "AC", "percent": 60, "minutesRemaining": 65})",
         "Now drawing from 'AC Power'\n -InternalBattery-0 (id=4390918)\t60%; charging; 1:05 remaining "
         "present: true\n"},
        {R"({"source": "AC", "percent": 80, "charging": false})",
         "Now drawing from 'AC Power'\n -InternalBattery-0 (id=4390918)\t80%; AC attached; not charging "
         "present: true\n"},
        {R"({"source": "Battery"})", "Now drawing from 'Battery Power'\n"},
        {R"({"source": "Battery", "percent": 140})", "Now drawing from 'Battery Power'\n"},
        {R"({})", "Now drawing from 'AC Power'\n"},
    };
    for (const auto& c : cases) {
        setBattery(c.battery);
        EXPECT_EQ(batt(), c.expected) << c.battery;
    }
}

// The steps build on each other: nothing stored and no supplies, then supplies, then a malformed
// state above them, then a valid one. The supplies stay in place to the end, so the last result
// can only come from the stored reading.
TEST_F(PmsetBattery, FallsBackToThePowerSuppliesThenToAC) {
    EXPECT_EQ(batt(), "Now drawing from 'AC Power'\n");
    writeSupplies(supplies_.path(),
                  {{"AC", kMainsOffline},
                   {"BAT0",
                    {{"type", "Battery"}, {"capacity", "85"}, {"status", "Discharging"},
                     {"energy_now", "32000000"}, {"power_now", "10000000"}}}});
    EXPECT_EQ(batt(), "Now drawing from 'Battery Power'\n -InternalBattery-0 (id=4390918)\t85%; discharging; 3:12 "
                      "remaining present: true\n");
    writeRootFile("var/pmset.json", R"({"battery": "not an object"})");
    EXPECT_TRUE(batt().starts_with("Now drawing from 'Battery Power'\n")) << "a malformed state is ignored";
    setBattery(R"({"source": "AC"})");
    EXPECT_EQ(batt(), "Now drawing from 'AC Power'\n") << "the stored reading wins";
}

TEST_F(PmsetBattery, TheFailureKnobFailsItToo) {
    // The battery part is valid by itself, so the failure comes from the knob, and its text must
    // arrive unchanged as the error's message.
    writeRootFile("var/pmset.json", R"({"battery": {"source": "AC"}, "knobs": {"failWith": "pmset: no power source"}})");
    try {
        batt();
        ADD_FAILURE() << "the command succeeded";
    } catch (const BoundedProcessError& error) {
        EXPECT_EQ(error.message(), "pmset: no power source");
    }
}

} // namespace
} // namespace qvn
