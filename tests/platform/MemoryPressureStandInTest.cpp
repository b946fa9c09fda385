/*
 * Runs /usr/bin/memory_pressure through BoundedProcess inside the fixture's platform root and
 * checks its text and exit status. Without a state file the figures vary, so the tests check just
 * the shape of the output; with var/memory_pressure.json in place they check exact text. A run
 * that fails surfaces as a BoundedProcessError carrying the status and message.
 */
#include "QVNCore/Process/BoundedProcess.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace qvn {
namespace {

constexpr double kLimit = 10.0;

using MemoryPressureStandIn = testing::PlatformFixture;

TEST_F(MemoryPressureStandIn, QuietRunPrintsOnlyTheFreePercentage) {
    const auto output = BoundedProcess::run("/usr/bin/memory_pressure", {"-Q"}, kLimit).stdoutText;
    // regex_match must cover the whole output, so a page line before or after the percentage would
    // fail it.
    EXPECT_TRUE(std::regex_match(output, std::regex("System-wide memory free percentage: \\d{1,3}%\n"))) << output;
}

TEST_F(MemoryPressureStandIn, FullRunPrintsThePagesFirst) {
    const auto output = BoundedProcess::run("/usr/bin/memory_pressure", {}, kLimit).stdoutText;
    EXPECT_TRUE(output.starts_with("The system has ")) << output;
    // The leading newline ties the text to the start of a line.
    EXPECT_NE(output.find("\nPages free: "), std::string::npos) << output;
    EXPECT_NE(output.find("\nSystem-wide memory free percentage: "), std::string::npos) << output;
}

TEST_F(MemoryPressureStandIn, StoredPercentageAndFailure) {
    writeRootFile("var/memory_pressure.json", R"({"freePercentage": 7.5})");
    // A stored value keeps its fraction: 7.5 is printed as 7.5%, not rounded.
    EXPECT_EQ(BoundedProcess::run("/usr/bin/memory_pressure", {"-Q"}, kLimit).stdoutText,
              "System-wide memory free percentage: 7.5%\n");

    // Replaces the stored percentage, so the same command now fails with this text.
    writeRootFile("var/memory_pressure.json", R"({"failWith": "no statistics"})");
    try {
        BoundedProcess::run("/usr/bin/memory_pressure", {"-Q"}, kLimit);
        // Reached only when nothing was thrown; without it a run that succeeds would pass the test
        // unnoticed.
        ADD_FAILURE() << "the run succeeded";
    } catch (const BoundedProcessError& error) {
        EXPECT_EQ(error.status(), 1);
        EXPECT_EQ(error.message(), "no statistics");
    }
}

TEST_F(MemoryPressureStandIn, RefusesOtherArguments) {
    try {
        BoundedProcess::run("/usr/bin/memory_pressure", {"-l", "critical"}, kLimit);
        ADD_FAILURE() << "the run succeeded";
    } catch (const BoundedProcessError& error) {
        EXPECT_EQ(error.status(), 1);
    }
}

} // namespace
} // namespace qvn
