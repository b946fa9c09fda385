/*
 * Checks what running a command gives back: one status and one text merged from both output
 * streams, also when the command is killed by a signal or never starts.
 */
#include "QVNCore/KeepAwake/ProcessCommandRunner.hpp"

#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

class ProcessCommandRunnerTest : public testing::PlatformFixture {};

TEST_F(ProcessCommandRunnerTest, MergesBothStreamsTrimmedWithTheStatus) {
    ProcessCommandRunner runner;
    EXPECT_EQ(runner.run("/bin/sh", {"-c", "echo '  out'; echo err >&2; exit 4"}), (CommandResult{4, "out\nerr"}));
    // The byte 0xFF is not valid UTF-8 and comes back as the replacement character; the trailing
    // newlines are trimmed.
    EXPECT_EQ(runner.run("/bin/sh", {"-c", "printf '\\377ok\\n\\n'"}), (CommandResult{0, "\xEF\xBF\xBDok"}));
    // A command ended by a signal reports the signal's number as its status.
    EXPECT_EQ(runner.run("/bin/sh", {"-c", "kill -TERM $$"}).status, SIGTERM);
}

TEST_F(ProcessCommandRunnerTest, ACommandThatCannotStartGivesMinusOneAndTheReason) {
    ProcessCommandRunner runner;
    const auto missing = runner.run((home() / "missing").string(), {});
    EXPECT_EQ(missing.status, -1);
    EXPECT_NE(missing.output.find("No such file or directory"), std::string::npos) << missing.output;
    // A refusal shares the status -1 with a failed start, so the text tells them apart.
    const auto refused = runner.run("/sbin/reboot", {});
    EXPECT_EQ(refused.status, -1);
    EXPECT_TRUE(refused.output.starts_with("Refused /sbin/reboot")) << refused.output;
}

} // namespace
} // namespace qvn
