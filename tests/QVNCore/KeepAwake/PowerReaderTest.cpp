#include "QVNCore/KeepAwake/PowerReading.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

// The first number directly before a percent sign counts, so the bare sign in the garbage row is
// skipped and 12 is taken, not 40. Twenty nines do not fit in 64 bits: the percentage is then
// unknown, and the search does not go on to the 5.
TEST(PowerReaderParsing, ReadsSourceAndFirstPercentage) {
    const struct {
        const char* text;
        PowerSnapshot expected;
    } cases[] = {
        {"Now drawing from 'AC Power'\n -InternalBattery-0 (id=1)\t100%; charged;", {true, 100}},
        {"Now drawing from 'Battery Power'\n -InternalBattery-0 (id=1)\t85%; discharging;", {false, 85}},
        {"Now drawing from 'AC Power'\n", {true, std::nullopt}},
        {"", {false, std::nullopt}},
        {"garbage % here 12% then 40%", {false, 12}},
        {"x99999999999999999999% 5%", {false, std::nullopt}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PMSetPowerReader::parseBattery(c.text), c.expected) << c.text;
    }
}

class PowerReader : public testing::PlatformFixture {
protected:
    PowerSnapshot read() {
        PMSetPowerReader reader(executor);
        auto handle = spawn(executor, reader.snapshot());
        EXPECT_TRUE(executor.runUntil([&] { return handle.isDone(); }, std::chrono::seconds(10)));
        return handle.result();
    }

    void replacePmset(const std::string& script) {
        writeRootFile("usr/bin/pmset", "#!/bin/sh\n" + script + "\n", std::filesystem::perms(0755));
    }

    ManualExecutor executor;
};

TEST_F(PowerReader, ReadsWhatPmsetPrints) {
    // The text passes through the shell's printf, so a percent sign is doubled and the backslashes
    // are escaped for C++ as well.
    replacePmset("printf \"Now drawing from 'Battery Power'\\n -InternalBattery-0\\t85%%; discharging;\\n\"");
    EXPECT_EQ(read(), (PowerSnapshot{false, 85}));
}

TEST_F(PowerReader, ReadsTheStandInOnACAndOnBattery) {
    writeRootFile("var/pmset.json", R"({"battery": {"source": "AC", "percent": 100}})");
    EXPECT_EQ(read(), (PowerSnapshot{true, 100}));
    writeRootFile("var/pmset.json", R"({"battery": {"source": "Battery", "percent": 85, "minutesRemaining": 192}})");
    EXPECT_EQ(read(), (PowerSnapshot{false, 85}));
    writeRootFile("var/pmset.json", R"({"battery": {"source": "AC"}})");
    EXPECT_EQ(read(), (PowerSnapshot{true, std::nullopt}));
}

TEST_F(PowerReader, GarbageOutputHasNoACAndNoPercentage) {
    replacePmset("printf 'IOPS error: %s\\n' '@#!'");
    EXPECT_EQ(read(), (PowerSnapshot{false, std::nullopt}));
}

// The exit status outweighs the text: the printed 1% is dropped, so a failing command cannot pass
// for a nearly empty battery.
TEST_F(PowerReader, AFailingPmsetReadsAsACPower) {
    replacePmset("echo 'Now drawing from Battery Power 1%'; exit 1");
    EXPECT_EQ(read(), (PowerSnapshot{true, std::nullopt}));
}

} // namespace
} // namespace qvn
