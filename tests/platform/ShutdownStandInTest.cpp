/*
 * Calls /sbin/shutdown first directly and then through sudo, and reads the recorded requests back
 * from var/shutdown.json. The direct call has to come first, because the check that nothing was
 * recorded holds only until sudo has run the command.
 */
#include "QVNCore/KeepAwake/ProcessCommandRunner.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <pwd.h>
#include <unistd.h>

namespace qvn {
namespace {

class ShutdownStandIn : public testing::PlatformFixture {};

TEST_F(ShutdownStandIn, RecordsRequestsFromRootOnly) {
    ProcessCommandRunner runner;
    EXPECT_EQ(runner.run("/sbin/shutdown", {"-r", "now"}), (CommandResult{1, "shutdown: NOT super-user"}));
    EXPECT_FALSE(readRootFile("var/shutdown.json"));

    writeRootFile("etc/sudoers.d/quorvane-app-shutdown",
                  std::string(::getpwuid(::getuid())->pw_name) + " ALL=(ALL) NOPASSWD: /sbin/shutdown\n");
    EXPECT_EQ(runner.run("/usr/bin/sudo", {"-n", "/sbin/shutdown", "-r", "now"}).status, 0);
    EXPECT_EQ(runner.run("/usr/bin/sudo", {"-n", "/sbin/shutdown", "-h", "now"}).status, 0);
    // The rule names no arguments, so sudo lets this through and the status is shutdown's own. The
    // list below holds two entries, which shows that the rejected option recorded nothing.
    EXPECT_EQ(runner.run("/usr/bin/sudo", {"-n", "/sbin/shutdown", "-s", "now"}).status, 1);
    EXPECT_EQ(nlohmann::json::parse(readRootFile("var/shutdown.json").value_or("{}")),
              nlohmann::json::parse(R"({"requests": [{"action": "restart", "when": "now"},
                                                     {"action": "halt", "when": "now"}]})"));
}

} // namespace
} // namespace qvn
