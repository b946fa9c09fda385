/*
 * Exercises the caffeinate and lsregister programs of the fixture's root as real processes. For
 * caffeinate, the tests look at the power assertions listed under its process id while it runs and
 * after it ends, and at the status it returns. For lsregister, they read the recorded calls back
 * from var/lsregister.json.
 */
#include "QVNCore/Process/BoundedProcess.hpp"
#include "platform/PowerAssertions.hpp"
#include "support/ChildGroup.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>

#include <set>
#include <string>
#include <vector>

namespace qvn {
namespace {

constexpr double kToolLimit = 10.0;

using StandInTools = testing::PlatformFixture;

// The types of the live assertions `pid` holds, each checked for the name
// the sleep blockers show.
std::multiset<std::string> assertionsOf(pid_t pid) {
    // A multiset keeps duplicates, so an assertion taken twice would not compare equal to the
    // expected set.
    std::multiset<std::string> types;
    for (const auto& entry : platform::listPowerAssertions()) {
        if (entry.ownerPid != pid) continue;
        EXPECT_EQ(entry.name, "caffeinate command-line tool");
        types.insert(entry.type);
    }
    return types;
}

TEST_F(StandInTools, CaffeinateHoldsItsAssertionsUntilItEnds) {
    testing::ChildGroup caffeinate({(root() / "usr/bin/caffeinate").string(), "-d", "-i"});
    const std::multiset<std::string> held{"PreventUserIdleDisplaySleep", "PreventUserIdleSystemSleep"};
    // The assertions appear some time after the process starts, so their presence is polled for.
    // Here -d accounts for the display type and -i for the system type.
    ASSERT_TRUE(testing::waitUntil([&] { return assertionsOf(caffeinate.pid()) == held; }));
    ::kill(caffeinate.pid(), SIGTERM);
    // The signal only asks the process to end. Without this wait the check below could still see
    // its assertions.
    caffeinate.waitForExit();
    EXPECT_TRUE(assertionsOf(caffeinate.pid()).empty());
}

TEST_F(StandInTools, CaffeinateEndsWithItsUtilityOrTimeout) {
    // A timeout of zero ends the run at once, with a result equal to the default one.
    EXPECT_EQ(BoundedProcess::run("/usr/bin/caffeinate", {"-t", "0"}, kToolLimit), BoundedProcessResult{});
    try {
        // The utility's exit status must come through as caffeinate's own, so "exit 3" is seen
        // here as 3.
        BoundedProcess::run("/usr/bin/caffeinate", {"-s", "/bin/sh", "-c", "exit 3"}, kToolLimit);
        ADD_FAILURE() << "the utility's failure was lost";
    } catch (const BoundedProcessError& error) {
        EXPECT_EQ(error.status(), 3);
    }
    EXPECT_THROW(BoundedProcess::run("/usr/bin/caffeinate", {"-x"}, kToolLimit), BoundedProcessError);
}

TEST_F(StandInTools, LsregisterRecordsEachCall) {
    const std::string lsregister =
        "/System/Library/Frameworks/CoreServices.framework/Frameworks/LaunchServices.framework/Support/lsregister";
    BoundedProcess::run(lsregister, {"-u", "/Applications/X.app"}, kToolLimit);
    BoundedProcess::run(lsregister, {"-f", "/Applications/X.app"}, kToolLimit);
    const auto state = nlohmann::json::parse(readRootFile("var/lsregister.json").value_or("{}"));
    const auto expected = nlohmann::json::parse(R"([["-u", "/Applications/X.app"], ["-f", "/Applications/X.app"]])");
    // Both the order of the calls and the order of the arguments within each call count in this
    // comparison.
    EXPECT_EQ(state["calls"], expected);
}

} // namespace
} // namespace qvn
