/*
 * Checks the helper's protocol functions without a daemon or a socket connection. A request word
 * becomes a HelperCommand, whose optional third part names the setting to look for in the output.
 * helperReply turns the command and its result into the reply, with pmsetValue covering the search
 * for such a setting, while helperFailureReply words the errors.
 */
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

TEST(HelperProtocol, PmsetValueTakesTheSecondTokenOfTheFirstMatchingLine) {
    struct Case {
        const char* output;
        const char* key;
        std::optional<std::string> value;
    };
    // Keys match a whole first token with its case. A line with the key but no value is passed
    // over, so " SleepDisabled\n SleepDisabled 1\n" gives 1, while of two complete lines the first
    // wins.
    const Case cases[] = {
        {" SleepDisabled\t\t1\n", "SleepDisabled", "1"},
        {"System-wide power settings:\n SleepDisabled\t\t0\nCurrently in use:\n lowpowermode 1\n", "lowpowermode", "1"},
        {" lowpowermode         1 (forced)\n", "lowpowermode", "1"},
        {" SleepDisabled\n SleepDisabled 1\n", "SleepDisabled", "1"},
        {" SleepDisabled 0\n SleepDisabled 1\n", "SleepDisabled", "0"},
        {" LowPowerMode 1\n", "lowpowermode", std::nullopt},
        {" MySleepDisabled 1\n", "SleepDisabled", std::nullopt},
        {"\n\n", "SleepDisabled", std::nullopt},
        {"", "SleepDisabled", std::nullopt},
        {" SleepDisabled 1", "SleepDisabled", "1"},
    };
    for (const auto& c : cases) EXPECT_EQ(pmsetValue(c.output, c.key), c.value) << c.output;
}

TEST(HelperProtocol, KnowsExactlyTheSevenCommandWords) {
    // sudo's -n makes it fail instead of asking for a password, which nobody could type here.
    const auto privileged = [](std::vector<std::string> pmset) {
        pmset.insert(pmset.begin(), {"-n", "/usr/bin/pmset"});
        return HelperCommand{"/usr/bin/sudo", pmset, std::nullopt};
    };
    EXPECT_EQ(helperCommand("ENABLE"), privileged({"-a", "disablesleep", "0"}));
    EXPECT_EQ(helperCommand("DISABLE"), privileged({"-a", "disablesleep", "1"}));
    EXPECT_EQ(helperCommand("LOWPOWER_ON"), privileged({"-a", "lowpowermode", "1"}));
    EXPECT_EQ(helperCommand("LOWPOWER_OFF"), privileged({"-a", "lowpowermode", "0"}));
    EXPECT_EQ(helperCommand("SLEEPNOW"), privileged({"sleepnow"}));
    EXPECT_EQ(helperCommand("STATUS"), (HelperCommand{"/usr/bin/pmset", {"-g"}, "SleepDisabled"}));
    EXPECT_EQ(helperCommand("LOWPOWER_STATUS"), (HelperCommand{"/usr/bin/pmset", {"-g"}, "lowpowermode"}));
    // No trimming happens at this level: "STATUS " with its space is unknown, so callers must trim
    // first.
    for (const char* other : {"", "status", "Status", "STATUS ", "STATUSX", "SLEEP", "ERR"}) {
        EXPECT_FALSE(helperCommand(other)) << other;
    }
}

TEST(HelperProtocol, RepliesFromTheRun) {
    const BoundedProcessResult report{0, " SleepDisabled\t\t1\n", ""};
    EXPECT_EQ(helperReply(*helperCommand("DISABLE"), report), "OK");
    EXPECT_EQ(helperReply(*helperCommand("STATUS"), report), "1");
    // The report has only a SleepDisabled line, so a successful run can still give an error reply.
    EXPECT_EQ(helperReply(*helperCommand("LOWPOWER_STATUS"), report), "ERR: lowpowermode missing");
    EXPECT_EQ(helperReply(*helperCommand("STATUS"), {0, "", ""}), "ERR: SleepDisabled missing");
    EXPECT_EQ(helperFailureReply(BoundedProcessError::timedOut(4.0)), "ERR: Command timed out after 4 s.");
    EXPECT_EQ(helperFailureReply(BoundedProcessError::failed(1, "")), "ERR: Command failed.");
}

TEST(HelperProtocol, SocketPathsFitTheAddressWithTheirTerminator) {
    const std::string longest(103, 'a');
    const auto address = unixSocketAddress(longest);
    ASSERT_TRUE(address);
    EXPECT_EQ(std::string(address->address.sun_path), longest);
    // Two bytes of address family plus 103 of path; the terminator is not counted.
    EXPECT_EQ(address->length, 2 + 103u);
    EXPECT_FALSE(unixSocketAddress(std::string(104, 'a')));
}

} // namespace
} // namespace qvn
