/*
 * Checks the pure rules that turn one reading of the machine into an energy score, a mascot and a
 * label, and the rule for showing the tour. The tables start from a calm baseline reading and
 * change a few fields, so each row isolates one rule or one boundary. Score and mascot are
 * computed separately from the same input, and the rows show that equal scores can give different
 * mascots.
 */
#include "QVNCore/KeepAwake/MacStatus.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace qvn {
namespace {

// Session active, lid open, display awake, on external power: what the
// cases below change from.
MacStatusInput input(ThermalLevel thermal, double load) {
    // The values are matched to the fields by position, so a change in the field order of
    // MacStatusInput must be followed here. The two nullopts leave temperature and battery
    // percentage unknown.
    return {true, false, thermal, std::nullopt, load, std::nullopt, true, false};
}

MacStatusInput onBattery(ThermalLevel thermal, double load, std::int64_t percent) {
    MacStatusInput reading = input(thermal, load);
    reading.onAC = false;
    reading.batteryPercent = percent;
    return reading;
}

struct Case {
    const char* name;
    MacStatusInput input;
    int score;
    MascotState mascot;
};

// The expected scores fit 100 minus a rounded sum of penalties: 45 times the load, 8 for fair or
// 30 for serious heat, and on battery up to 25 as the charge falls to 0. Fair at load 0.5 and 4 %
// gives 8 + 22.5 + 24 = 54.5, rounded to 55, so 45. Load is held to 0 to 1 and charge to 0 to 100.
// Loads 0.59 and 0.6 both score 73, yet just the second is tired: there the load decides, not the
// score.
TEST(MacStatusTest, EnergyScoreAndMascot) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"fair and idle", input(ThermalLevel::fair, 0), 92, MascotState::awake},
        {"half load", input(ThermalLevel::nominal, 0.5), 77, MascotState::awake},
        {"half load on battery at half", onBattery(ThermalLevel::nominal, 0.5, 50), 65, MascotState::awake},
        {"tired by load alone", input(ThermalLevel::nominal, 0.6), 73, MascotState::tired},
        {"26.55 rounds to 27", input(ThermalLevel::nominal, 0.59), 73, MascotState::awake},
        {"hot by load", input(ThermalLevel::nominal, 0.85), 62, MascotState::hot},
        {"serious is hot whatever else", input(ThermalLevel::serious, 0), 70, MascotState::hot},
        {"critical at full load floors at 5", input(ThermalLevel::critical, 1), 5, MascotState::hot},
        {"empty battery", onBattery(ThermalLevel::nominal, 0, 0), 75, MascotState::awake},
        {"full battery", onBattery(ThermalLevel::nominal, 0, 100), 100, MascotState::awake},
        {"battery above 100", onBattery(ThermalLevel::nominal, 0, 140), 100, MascotState::awake},
        {"battery below 0", onBattery(ThermalLevel::nominal, 0, -5), 75, MascotState::awake},
        {"47 is not tired", onBattery(ThermalLevel::fair, 0.5, 10), 47, MascotState::awake},
        {"45 at 4 %", onBattery(ThermalLevel::fair, 0.5, 4), 45, MascotState::awake},
        {"40 is not yet tired", onBattery(ThermalLevel::fair, 0.59, 0), 40, MascotState::awake},
        {"not a number is idle", input(ThermalLevel::nominal, nan), 100, MascotState::awake},
        {"negative is idle", input(ThermalLevel::nominal, -2), 100, MascotState::awake},
        {"3 counts as full", input(ThermalLevel::nominal, 3), 55, MascotState::hot},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MacStatus::energyScore(c.input), c.score) << c.name;
        EXPECT_EQ(MacStatus::mascotState(c.input), c.mascot) << c.name;
    }
}

TEST(MacStatusTest, TemperatureMakesTheMascotHotFrom78) {
    MacStatusInput reading = input(ThermalLevel::nominal, 0);
    reading.temperatureC = 77.9;
    EXPECT_EQ(MacStatus::mascotState(reading), MascotState::awake);
    reading.temperatureC = 78.0;
    EXPECT_EQ(MacStatus::mascotState(reading), MascotState::hot);
}

// A session with a closed lid wins over a sleeping display. Without a session the closed lid is
// ignored, and an unknown lid counts as not closed.
TEST(MacStatusTest, SleepingAndLidClosed) {
    struct LidCase {
        const char* name;
        bool session;
        std::optional<bool> lid;
        bool displayAsleep;
        MascotState mascot;
    };
    const LidCase cases[] = {
        {"display asleep, no session", false, false, true, MascotState::sleeping},
        {"display asleep, session, lid closed", true, true, true, MascotState::lidClosed},
        {"lid closed without a session", false, true, false, MascotState::awake},
        {"unknown lid with a session", true, std::nullopt, true, MascotState::awake},
    };
    for (const auto& c : cases) {
        MacStatusInput reading = input(ThermalLevel::nominal, 0);
        reading.sessionActive = c.session;
        reading.lidClosed = c.lid;
        reading.displayAsleep = c.displayAsleep;
        EXPECT_EQ(MacStatus::mascotState(reading), c.mascot) << c.name;
    }
}

// Each pair of neighbouring scores sits on either side of a boundary: 80, 60, 40 and 20 still
// belong to the higher label.
TEST(MacStatusTest, EnergyLabels) {
    const std::pair<int, std::string_view> cases[] = {
        {100, "Ready"}, {80, "Ready"}, {79, "Working"}, {60, "Working"}, {59, "Warm"},
        {40, "Warm"},   {39, "Hot"},   {20, "Hot"},     {19, "Critical"}, {5, "Critical"},
    };
    for (const auto& [score, label] : cases) EXPECT_EQ(MacStatus::energyLabel(score), label) << score;
}

TEST(OnboardingTest, TourShowsOnceSetupIsDoneUntilThisVersionIsSeen) {
    EXPECT_FALSE(Onboarding::shouldShowTour(false, ""));
    EXPECT_TRUE(Onboarding::shouldShowTour(true, ""));
    EXPECT_TRUE(Onboarding::shouldShowTour(true, "2.0"));
    EXPECT_FALSE(Onboarding::shouldShowTour(true, "3.0"));
    // The trailing space makes this a different version: the stored text must match exactly.
    EXPECT_TRUE(Onboarding::shouldShowTour(true, "3.0 "));
}

} // namespace
} // namespace qvn
