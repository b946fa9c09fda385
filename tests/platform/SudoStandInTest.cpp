/*
 * Runs the fixture's sudo as a child process against rules the tests write under etc/sudoers.d. A
 * rule has to be written with allow or writeRootFile before the call it should affect. sudo
 * returns the result of a successful run, while refusal turns the error of a failed one into a
 * value that can be checked. Effects of the commands are seen in their output or in state files.
 */
#include "QVNCore/Process/BoundedProcess.hpp"
#include "support/PlatformFixture.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <string>

namespace qvn {
namespace {

constexpr double kSudoLimit = 10.0;

std::string accountName() { return ::getpwuid(::getuid())->pw_name; }

class SudoStandIn : public testing::PlatformFixture {
protected:
    void allow(const std::string& file, const std::string& command) const {
        writeRootFile("etc/sudoers.d/" + file, accountName() + " ALL=(ALL) NOPASSWD: " + command + "\n");
    }

    static BoundedProcessResult sudo(const std::vector<std::string>& arguments) {
        return BoundedProcess::run("/usr/bin/sudo", arguments, kSudoLimit);
    }

    // When the command unexpectedly succeeds, the test is marked as failed and an error with
    // status 0 is returned, so the caller's checks can still run.
    static BoundedProcessError refusal(const std::vector<std::string>& arguments) {
        try {
            sudo(arguments);
        } catch (const BoundedProcessError& error) {
            return error;
        }
        ADD_FAILURE() << "sudo ran the command";
        return BoundedProcessError::failed(0, "");
    }
};

TEST_F(SudoStandIn, RefusesWithoutARuleAndNeverPrompts) {
    // Covers a run with -n, the same run without it, and a listing. The second must fail with the
    // same message as the others instead of waiting for a password.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"-n", "/usr/bin/pmset", "-a", "disablesleep", "1"},
             {"/usr/bin/pmset", "-a", "disablesleep", "1"},
             {"-n", "-l", "/usr/bin/pmset", "-g"}}) {
        const auto error = refusal(arguments);
        EXPECT_EQ(error.status(), 1);
        EXPECT_EQ(error.message(), "sudo: a password is required");
    }
    // No state file means that pmset was never started, not just that sudo reported a failure.
    EXPECT_FALSE(readRootFile("var/pmset.json"));
}

TEST_F(SudoStandIn, RulesOfAnotherAccountGrantNothing) {
    writeRootFile("etc/sudoers.d/quorvane-app-native-pmset", "nobody ALL=(ALL) NOPASSWD: /usr/bin/pmset\n");
    EXPECT_EQ(refusal({"-n", "/usr/bin/pmset", "-g"}).message(), "sudo: a password is required");
}

TEST_F(SudoStandIn, ListingAnswersByTheArgumentsTheRuleNames) {
    // This rule names an argument, so it covers exactly "-g": listing with other arguments or
    // another command fails with status 1.
    allow("quorvane-app-native-pmset", "/usr/bin/pmset -g");
    EXPECT_EQ(sudo({"-n", "-l", "/usr/bin/pmset", "-g"}).stdoutText, "/usr/bin/pmset -g\n");
    EXPECT_EQ(refusal({"-n", "-l", "/usr/bin/pmset", "-a", "disablesleep", "1"}).status(), 1);
    EXPECT_EQ(refusal({"-n", "-l", "/sbin/shutdown"}).status(), 1);
}

TEST_F(SudoStandIn, ACommandWithoutArgumentsAllowsAnyArguments) {
    allow("quorvane-app-native-pmset", "/usr/bin/pmset");
    EXPECT_EQ(sudo({"-n", "-l", "/usr/bin/pmset", "-a", "lowpowermode", "1"}).status, 0);
    sudo({"-n", "/usr/bin/pmset", "-a", "disablesleep", "1"});
    // Reads back the setting made by the call before it, which shows that the granted command
    // really ran and that its effect outlives the process.
    EXPECT_NE(sudo({"-n", "/usr/bin/pmset", "-g"}).stdoutText.find(" SleepDisabled\t\t1\n"), std::string::npos);
}

TEST_F(SudoStandIn, RunsTheGrantedCommandAsSudoWould) {
    allow("shell", "/bin/sh");
    // The dollar signs reach the inner shell unexpanded, so the line shows the environment as sudo
    // handed it to the command.
    const auto result =
        sudo({"-n", "/bin/sh", "-c", "echo \"$SUDO_USER $SUDO_UID $SUDO_GID $HOME $QVN_PLATFORM_ROOT\""});
    const passwd* account = ::getpwuid(::getuid());
    EXPECT_EQ(result.stdoutText, accountName() + " " + std::to_string(account->pw_uid) + " " +
                                     std::to_string(account->pw_gid) + " " + home().string() + " " +
                                     root().string() + "\n");

    // The status and the error text are the command's own, without the line end that echo adds. A
    // status of 3 also sets this apart from sudo's own refusals, which give 1.
    const auto failure = refusal({"-n", "/bin/sh", "-c", "echo broken >&2; exit 3"});
    EXPECT_EQ(failure.status(), 3);
    EXPECT_EQ(failure.message(), "broken");
}

} // namespace
} // namespace qvn
