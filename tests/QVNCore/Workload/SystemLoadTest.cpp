/*
 * Checks the load, temperature and thermal-level readings. MachSystemLoad is pointed at a stat
 * file the test writes, so each test chooses the tick counters, calls busyFraction() and gets the
 * busy share since the previous good reading. That earlier reading is state held by the object, so
 * the order of writes and calls decides each result. The thermal tests need no state and cover
 * conversion from system numbers and exact text parsing.
 */
#include "QVNCore/Workload/MachSystemLoad.hpp"
#include "QVNCore/Workload/NoTemperatureSensor.hpp"
#include "QVNCore/Workload/ThermalLevel.hpp"

#include "platform/MachProcessorInfo.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// A /proc/stat of our own whose summed line the test chooses.
class MachSystemLoadTest : public ::testing::Test {
protected:
    // The variable redirects the reader to the test's file. It is removed again after each test,
    // so later tests in this process do not read a deleted path.
    void SetUp() override { ::setenv(platform::kProcStatFileVariable, stat_.c_str(), 1); }
    void TearDown() override { ::unsetenv(platform::kProcStatFileVariable); }

    // user nice system idle iowait irq softirq; busy ticks go to user and
    // irq, idle ones to idle and iowait, so the folding is exercised too.
    void writeTicks(std::uint64_t busy, std::uint64_t idle) const {
        std::ofstream stream(stat_);
        stream << "cpu  " << busy - busy / 2 << " 0 0 " << idle - idle / 4 << ' ' << idle / 4 << ' ' << busy / 2
               << " 0 0 0 0\n"
               << "cpu0 1 2 3 4 5 6 7 0 0 0\n";
    }

    testing::TempDir folder_;
    // Declared after folder_, because members are initialised in that order and the path is built
    // from it.
    fs::path stat_ = folder_ / "stat";
};

TEST_F(MachSystemLoadTest, MeasuresTheBusyShareBetweenCalls) {
    MachSystemLoad load;
    writeTicks(1000, 3000);
    EXPECT_EQ(load.busyFraction(), std::nullopt) << "the first call only primes";

    // Busy rose by 250 and idle by 750, so the share is 250 / 1000 = 0.25.
    writeTicks(1250, 3750);
    EXPECT_EQ(load.busyFraction(), 0.25);

    // The unchanged file gives a total difference of zero, which must yield no answer and not a
    // division by zero.
    EXPECT_EQ(load.busyFraction(), std::nullopt) << "no tick passed";

    writeTicks(1250, 4750);
    EXPECT_EQ(load.busyFraction(), 0.0);
}

TEST_F(MachSystemLoadTest, FallenCountersGiveNothingAndBecomeTheBase) {
    MachSystemLoad load;
    writeTicks(5000, 5000);
    load.busyFraction();

    writeTicks(100, 100);
    EXPECT_EQ(load.busyFraction(), std::nullopt);

    // Measured from the fallen reading of 100 and 100: 500 busy ticks out of 1000 give 0.5.
    // Against the old base of 5000 the counters would still look fallen.
    writeTicks(600, 600);
    EXPECT_EQ(load.busyFraction(), 0.5);
}

// The total rises from 2000 to 2900 while busy drops by 100, so checking the total alone would let
// a negative share through.
TEST_F(MachSystemLoadTest, BusyTicksThatFellWhileTheTotalRoseGiveNothing) {
    MachSystemLoad load;
    writeTicks(1000, 1000);
    load.busyFraction();
    writeTicks(900, 2000);
    EXPECT_EQ(load.busyFraction(), std::nullopt);
}

TEST_F(MachSystemLoadTest, FailedReadKeepsThePreviousBase) {
    MachSystemLoad load;
    writeTicks(1000, 1000);
    load.busyFraction();

    fs::remove(stat_);
    EXPECT_EQ(load.busyFraction(), std::nullopt);
    std::ofstream(stat_) << "cpu  damaged\n";
    EXPECT_EQ(load.busyFraction(), std::nullopt);

    // Neither the missing file nor the damaged line replaced the base of 1000 and 1000, so the
    // share is 300 / (300 + 700) = 0.3.
    writeTicks(1300, 1700);
    EXPECT_EQ(load.busyFraction(), 0.3);
}

TEST(NoTemperatureSensorTest, NeverAnswers) {
    const NoTemperatureSensor sensor;
    EXPECT_EQ(sensor.celsius(), std::nullopt);
    EXPECT_EQ(sensor.celsius(), std::nullopt);
}

// Below 0 and above 3 are both tried, since an unknown level must read as nominal and so never
// count as hot.
TEST(ThermalLevelTest, SystemValuesOutsideTheFourReadAsNominal) {
    const std::pair<long, ThermalLevel> cases[] = {
        {-1, ThermalLevel::nominal}, {0, ThermalLevel::nominal}, {1, ThermalLevel::fair},
        {2, ThermalLevel::serious},  {3, ThermalLevel::critical}, {7, ThermalLevel::nominal},
    };
    for (const auto& [value, level] : cases) EXPECT_EQ(thermalLevelFromSystem(value), level) << value;
}

TEST(ThermalLevelTest, OnlySeriousAndCriticalAreHot) {
    EXPECT_FALSE(isHot(ThermalLevel::nominal));
    EXPECT_FALSE(isHot(ThermalLevel::fair));
    EXPECT_TRUE(isHot(ThermalLevel::serious));
    EXPECT_TRUE(isHot(ThermalLevel::critical));
    EXPECT_EQ(severity(ThermalLevel::critical), 3);
}

// Neither case nor surrounding space is forgiven: a near miss gives no value instead of a guess.
TEST(ThermalLevelTest, ParseIsExact) {
    EXPECT_EQ(parseEnum<ThermalLevel>("serious"), ThermalLevel::serious);
    EXPECT_EQ(parseEnum<ThermalLevel>("Serious"), std::nullopt);
    EXPECT_EQ(parseEnum<ThermalLevel>(" fair"), std::nullopt);
    EXPECT_EQ(toString(ThermalLevel::critical), "critical");
}

} // namespace
} // namespace qvn
