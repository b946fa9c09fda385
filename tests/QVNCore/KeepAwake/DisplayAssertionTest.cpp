/*
 * Checks that an object holding the display awake matches what the platform lists as power
 * assertions. The tests switch the hold on and off and count this process's listed entries by
 * name, so the object's own answer and the outside view are both compared. The fixture supplies a
 * root folder, in which one test blocks creation. The last test goes to the platform calls
 * directly, with a child process as owner.
 */
#include "QVNCore/KeepAwake/DisplayAssertion.hpp"
#include "platform/Posix.hpp"

#include "platform/PowerAssertions.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

namespace qvn {
namespace {

using DisplayAssertionTest = testing::PlatformFixture;

std::size_t listedFor(const std::string& name) {
    std::size_t count = 0;
    for (const auto& entry : platform::listPowerAssertions()) {
        // Matching the process and the type as well as the name keeps other owners and other kinds
        // of assertion out of the count.
        if (entry.name == name && entry.ownerPid == ::getpid() && entry.type == "PreventUserIdleDisplaySleep") {
            ++count;
        }
    }
    return count;
}

TEST_F(DisplayAssertionTest, HoldsOnceReleasesAndHoldsAgain) {
    DisplayAssertion display;
    // Releasing when nothing is held must be harmless.
    display.setDisplayAwake(false, "nothing held");
    EXPECT_FALSE(display.isDisplayAwake());

    display.setDisplayAwake(true, "Quorvane session");
    // While a hold exists, a second request changes nothing: the first assertion stays, under its
    // first name.
    display.setDisplayAwake(true, "another name");
    EXPECT_TRUE(display.isDisplayAwake());
    EXPECT_EQ(listedFor("Quorvane session"), 1u);
    EXPECT_EQ(listedFor("another name"), 0u);

    display.setDisplayAwake(false, "");
    EXPECT_FALSE(display.isDisplayAwake());
    EXPECT_EQ(listedFor("Quorvane session"), 0u);

    display.setDisplayAwake(true, "Quorvane session");
    EXPECT_EQ(listedFor("Quorvane session"), 1u);
}

TEST_F(DisplayAssertionTest, TwoHoldersHoldTwoAssertionsAndDestructionReleases) {
    {
        DisplayAssertion first;
        DisplayAssertion second;
        first.setDisplayAwake(true, "shared reason");
        second.setDisplayAwake(true, "shared reason");
        EXPECT_EQ(listedFor("shared reason"), 2u);
        // Both share one name, so a release must act on the object's own assertion and not on
        // whatever matches the name.
        first.setDisplayAwake(false, "");
        EXPECT_EQ(listedFor("shared reason"), 1u);
    }
    // The second hold was never switched off; leaving the block released it.
    EXPECT_EQ(listedFor("shared reason"), 0u);
}

TEST_F(DisplayAssertionTest, FailedCreationHoldsNothingAndRetries) {
    std::filesystem::create_directories(root() / "var");
    // A plain file where the folder of assertions belongs makes creation fail.
    writeRootFile("var/power-assertions", "not a folder");
    DisplayAssertion display;
    display.setDisplayAwake(true, "blocked");
    EXPECT_FALSE(display.isDisplayAwake());

    std::filesystem::remove(root() / "var/power-assertions");
    // The failure is not remembered: the same call works once the obstacle is gone.
    display.setDisplayAwake(true, "blocked");
    EXPECT_TRUE(display.isDisplayAwake());
}

TEST_F(DisplayAssertionTest, AssertionOfADeadOwnerIsNotListed) {
    const pid_t child = ::fork();
    if (child == 0) {
        platform::IOPMAssertionID id = 0;
        // The child exits without releasing, so its assertion can end only with its owner.
        const bool created = platform::IOPMAssertionCreateWithName("PreventUserIdleSystemSleep", 255,
                                                                   "child hold", &id) == platform::kIOReturnSuccess;
        ::_exit(created ? 0 : 1);
    }
    // Exit code 0 proves the assertion was created, so its absence below comes from the owner's
    // death. Waiting also makes sure that the owner is gone before listing.
    ASSERT_EQ(platform::waitForExit(child), (platform::ExitStatus{true, 0, 0}));
    for (const auto& entry : platform::listPowerAssertions()) {
        EXPECT_NE(entry.name, "child hold");
    }
}

} // namespace
} // namespace qvn
