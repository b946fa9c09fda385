/*
 * Checks the thermal level drawn from two sources: a JSON state file under the platform root and,
 * when that gives no usable state, sysfs thermal zones compared with their trip points. The
 * fixture places both in folders of the test's own, and the tests rewrite the files between calls
 * to current(). Change reports go through a manual executor, so a callback runs only while the
 * test drives that executor.
 */
#include "QVNCore/Workload/ProcessInfoThermalState.hpp"

#include "QVNCore/Async/ManualExecutor.hpp"

#include "platform/AppleSMC.hpp"
#include "platform/AtomicFile.hpp"
#include "support/ChildGroup.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace qvn {
namespace {

namespace fs = std::filesystem;

// A platform root and a sysfs folder of the test's own.
class ProcessInfoThermalStateTest : public testing::PlatformFixture {
protected:
    // The base fixture is set up first and torn down last, so the sysfs variable is set and
    // cleared while the platform root is in place.
    void SetUp() override {
        PlatformFixture::SetUp();
        ::setenv(platform::kSysFolderVariable, sys_.path().c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv(platform::kSysFolderVariable);
        PlatformFixture::TearDown();
    }

    struct Trip {
        const char* type;
        int millidegrees;
    };

    // Temperatures are in thousandths of a degree, so 80000 is 80 °C. Writing a zone again with
    // fewer trips would leave the higher numbered trip files of the earlier call in place.
    void writeZone(int index, int millidegrees, const std::vector<Trip>& trips) const {
        const fs::path zone = sys_ / "class" / "thermal" / ("thermal_zone" + std::to_string(index));
        fs::create_directories(zone);
        std::ofstream(zone / "temp") << millidegrees << '\n';
        for (std::size_t trip = 0; trip < trips.size(); ++trip) {
            const std::string prefix = "trip_point_" + std::to_string(trip);
            std::ofstream(zone / (prefix + "_type")) << trips[trip].type << '\n';
            std::ofstream(zone / (prefix + "_temp")) << trips[trip].millidegrees << '\n';
        }
    }

    testing::TempDir sys_;
};

TEST_F(ProcessInfoThermalStateTest, ZonesAgainstTheirTripPoints) {
    const ProcessInfoThermalState thermal;
    EXPECT_EQ(thermal.current(), ThermalLevel::nominal) << "no zone";

    const std::vector<Trip> trips = {{"active", 50000}, {"passive", 80000}, {"hot", 95000}, {"critical", 105000}};
    // 79999 is well past the active trip at 50000 but one short of the passive trip at 80000. The
    // next write lands exactly on 80000, which shows that reaching a trip point is enough.
    writeZone(0, 79999, trips);
    EXPECT_EQ(thermal.current(), ThermalLevel::nominal) << "an active trip point does not count";
    writeZone(0, 80000, trips);
    EXPECT_EQ(thermal.current(), ThermalLevel::serious);
    writeZone(1, 110000, {{"critical", 105000}});
    EXPECT_EQ(thermal.current(), ThermalLevel::critical) << "the hottest zone decides";
}

TEST_F(ProcessInfoThermalStateTest, RootStateComesFirst) {
    // On its own this zone reads as critical, so each lower level below must come from the state
    // file. The out-of-range numbers 7 and -1 count as nominal, while the string "2" is no state
    // at all and lets the zone decide.
    writeZone(0, 110000, {{"critical", 105000}});
    const ProcessInfoThermalState thermal;
    const std::pair<const char*, ThermalLevel> cases[] = {
        {R"({"state": 1})", ThermalLevel::fair},
        {R"({"state": 0})", ThermalLevel::nominal},
        {R"({"state": 7})", ThermalLevel::nominal},
        {R"({"state": -1})", ThermalLevel::nominal},
        {R"({"state": "2"})", ThermalLevel::critical},
    };
    for (const auto& [state, level] : cases) {
        writeRootFile("var/thermal.json", state);
        EXPECT_EQ(thermal.current(), level) << state;
    }
}

TEST_F(ProcessInfoThermalStateTest, ReportsChangesOnTheExecutorUntilTheObservationEnds) {
    ManualExecutor executor;
    ProcessInfoThermalState thermal;
    int reports = 0;
    auto observation = thermal.observeChanges(executor, [&] { ++reports; });

    writeRootFile("var/thermal.json", R"({"state": 2})");
    EXPECT_TRUE(executor.runUntil([&] { return reports == 1; }));

    writeRootFile("var/thermal.json", R"({"state": 0})");
    // The observation ends before the executor runs again, so the second write must not be
    // reported, whether or not it had been noticed by then.
    observation.reset();
    executor.runUntilIdle();
    EXPECT_EQ(reports, 1);
}

TEST_F(ProcessInfoThermalStateTest, AnObservationEndedWhileWritesLandDeliversNothing) {
    // Atomic because the writer thread reads it while the test thread clears it.
    std::atomic<bool> writing = true;
    std::thread writer([&] {
        for (int state = 0; writing.load(); state = (state + 1) % 3) {
            platform::writeFileAtomically(root() / "var" / "thermal.json",
                                          R"({"state": )" + std::to_string(state) + "}");
        }
    });
    ProcessInfoThermalState thermal;
    for (int round = 0; round < 5; ++round) {
        ManualExecutor executor;
        int reports = 0;
        auto observation = thermal.observeChanges(executor, [&] { ++reports; });
        // Pending work means a report is queued but has not run. Ending the observation at this
        // point must also cancel what is already queued, or runUntilIdle() would raise the count.
        ASSERT_TRUE(testing::waitUntil([&] { return executor.pendingCount() > 0; }));
        observation.reset();
        executor.runUntilIdle();
        EXPECT_EQ(reports, 0);
    }
    // Cleared before the join, since the writer loops until it sees false.
    writing = false;
    writer.join();
}

} // namespace
} // namespace qvn
