/*
 * Creates a power assertion in the test process and checks that pmset, run as a separate process,
 * reports it under this process's id and name. The report is taken before, then while the
 * assertion is held.
 */
#include "QVNCore/Process/BoundedProcess.hpp"
#include "platform/PowerAssertions.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <string>

namespace qvn {
namespace {

using PmsetAssertions = testing::PlatformFixture;

std::string assertionsReport() { return BoundedProcess::run("/usr/bin/pmset", {"-g", "assertions"}, 10.0).stdoutText; }

TEST_F(PmsetAssertions, ListsEachLiveAssertionUnderItsOwner) {
    EXPECT_NE(assertionsReport().find("   PreventUserIdleSystemSleep     0\n"), std::string::npos);

    platform::IOPMAssertionID id = 0;
    ASSERT_EQ(platform::IOPMAssertionCreateWithName("PreventUserIdleSystemSleep", platform::kIOPMAssertionLevelOn,
                                                    "caffeinate command-line tool", &id),
              platform::kIOReturnSuccess);
    const auto report = assertionsReport();
    // Released before any check, so a failed one cannot leave the assertion held.
    platform::IOPMAssertionRelease(id);

    // The kernel cuts this name to 15 characters, so it is read here rather than taken from the
    // program's file name.
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    // The age may read 0 or 1 second, as the clock can tick between creation and report.
    const std::regex ownerLine("\n   pid " + std::to_string(::getpid()) + "\\(" + name +
                               "\\): \\[0x[0-9a-f]{16}\\] 00:00:0[01] PreventUserIdleSystemSleep "
                               "named: \"caffeinate command-line tool\" \n");
    EXPECT_TRUE(std::regex_search(report, ownerLine)) << report;
    EXPECT_NE(report.find("Assertion status system-wide:\n"), std::string::npos) << report;
    EXPECT_NE(report.find("   PreventUserIdleSystemSleep     1\n"), std::string::npos) << report;
    EXPECT_NE(report.find("\nListed by owning process:\n"), std::string::npos) << report;
}

} // namespace
} // namespace qvn
