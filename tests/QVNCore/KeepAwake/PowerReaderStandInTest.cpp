/*
 * Runs the power reader against the pmset under the platform root, from the JSON state or script a
 * test writes to the parsed snapshot. Each read starts pmset afresh, so a test can change the
 * state between reads.
 */
#include "QVNCore/KeepAwake/PowerReading.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

namespace qvn {
namespace {

// The reader against the platform root's own pmset, as the session store
// meets it.
class PowerReaderStandIn : public testing::PlatformFixture {
protected:
    // The reader is local, so the executor is driven until the task is done before the reader goes
    // out of scope. Ten seconds bound the wait.
    PowerSnapshot read() {
        PMSetPowerReader reader(executor);
        auto handle = spawn(executor, reader.snapshot());
        EXPECT_TRUE(executor.runUntil([&] { return handle.isDone(); }, std::chrono::seconds(10)));
        return handle.result();
    }

    ManualExecutor executor;
};

TEST_F(PowerReaderStandIn, ReadsACAndBatteryPower) {
    writeRootFile("var/pmset.json", R"({"battery": {"source": "AC", "percent": 100}})");
    EXPECT_EQ(read(), (PowerSnapshot{true, 100}));
    writeRootFile("var/pmset.json", R"({"battery": {"source": "Battery", "percent": 85, "minutesRemaining": 192}})");
    EXPECT_EQ(read(), (PowerSnapshot{false, 85}));
    writeRootFile("var/pmset.json", R"({"battery": {"source": "AC"}})");
    EXPECT_EQ(read(), (PowerSnapshot{true, std::nullopt}));
}

// The script exits with 0, so its text is parsed: no known source reads as not on AC, and no
// number as no percentage.
TEST_F(PowerReaderStandIn, GarbageOutputHasNoACAndNoPercentage) {
    writeRootFile("usr/bin/pmset", "#!/bin/sh\nprintf 'IOPS error: %s\\n' '@#!' \n", std::filesystem::perms(0755));
    EXPECT_EQ(read(), (PowerSnapshot{false, std::nullopt}));
}

} // namespace
} // namespace qvn
