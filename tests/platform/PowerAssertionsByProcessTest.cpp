/*
 * Creates two power assertions in the test process, copies the registry grouped by process id and
 * checks the owner, names and start time it reports. The copy is taken while both assertions are
 * held.
 */
#include "platform/PowerAssertionsByProcess.hpp"

#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>

namespace qvn::platform {
namespace {

using PowerAssertionsByProcessTest = testing::PlatformFixture;

double secondsSince2001Now() {
    using namespace std::chrono;
    // 978307200 is the number of seconds from the Unix epoch, 1970-01-01, to 2001-01-01 UTC.
    return duration<double>(system_clock::now().time_since_epoch()).count() - 978307200.0;
}

TEST_F(PowerAssertionsByProcessTest, GroupsTheRegistryByOwnerPid) {
    // Starts with a leftover entry to show that the call replaces the list's contents instead of
    // appending to them.
    PropertyListPairs empty{{PropertyList{std::int64_t{1}}, PropertyList{}}};
    ASSERT_EQ(IOPMCopyAssertionsByProcess(&empty), kIOReturnSuccess);
    EXPECT_TRUE(empty.empty());

    IOPMAssertionID first = 0;
    IOPMAssertionID second = 0;
    ASSERT_EQ(IOPMAssertionCreateWithName("PreventUserIdleSystemSleep", kIOPMAssertionLevelOn, "first", &first),
              kIOReturnSuccess);
    ASSERT_EQ(IOPMAssertionCreateWithName("PreventSystemSleep", kIOPMAssertionLevelOn, "second", &second),
              kIOReturnSuccess);
    PropertyListPairs byPID;
    ASSERT_EQ(IOPMCopyAssertionsByProcess(&byPID), kIOReturnSuccess);
    // Released before the checks, since a failing ASSERT leaves the test at once and would skip a
    // later release.
    IOPMAssertionRelease(first);
    IOPMAssertionRelease(second);

    // Both assertions belong to this process, so they share one entry, in order of creation.
    ASSERT_EQ(byPID.size(), 1u);
    EXPECT_EQ(byPID[0].first, PropertyList{std::int64_t{::getpid()}});
    const auto* assertions = byPID[0].second.as<PropertyList::Array>();
    ASSERT_TRUE(assertions);
    ASSERT_EQ(assertions->size(), 2u);
    const auto& held = (*assertions)[0];
    EXPECT_EQ(*held.find("AssertType")->as<std::string>(), "PreventUserIdleSystemSleep");
    EXPECT_EQ(*held.find("AssertName")->as<std::string>(), "first");
    EXPECT_EQ(*held.find("AssertPID")->as<std::int64_t>(), ::getpid());
    std::ifstream comm("/proc/self/comm");
    std::string name;
    std::getline(comm, name);
    EXPECT_EQ(*held.find("Process Name")->as<std::string>(), name);
    const auto* start = held.find("AssertStartWhen")->as<PropertyList::Date>();
    ASSERT_TRUE(start);
    // The tolerance covers the time between creating the assertion and reading the clock here.
    EXPECT_NEAR(start->secondsSince2001, secondsSince2001Now(), 5.0);
    EXPECT_EQ(*(*assertions)[1].find("AssertName")->as<std::string>(), "second");
}

} // namespace
} // namespace qvn::platform
