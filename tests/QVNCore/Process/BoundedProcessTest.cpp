/*
 * Runs real commands through BoundedProcess and checks what comes back: status and output on
 * success, or an error that tells a time-out from a failure. The time-out tests have shells write
 * their pids into files in the fixture's home directory, then look those pids up to see that
 * neither the child nor its descendants live on. Elapsed time is checked as well, with lower
 * bounds for limits that must be waited out and generous upper bounds for waits that must not
 * happen. One test forks this process, because it needs a signal disposition that the test process
 * must not take on.
 */
#include "QVNCore/Process/BoundedProcess.hpp"
#include "platform/Posix.hpp"

#include "support/PlatformFixture.hpp"
#include "support/ProcessWait.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <chrono>
#include <string>
#include <variant>

namespace qvn {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using SteadyClock = std::chrono::steady_clock;

using Outcome = std::variant<BoundedProcessResult, BoundedProcessError>;

// Turns the thrown error into a value, so that a test can compare either ending. Exceptions of
// other types pass through and fail the test.
Outcome runCatching(const std::string& executable, const std::vector<std::string>& arguments, double limit,
                    std::chrono::milliseconds grace = BoundedProcess::kDefaultSignalGrace) {
    try {
        return BoundedProcess::run(executable, arguments, limit, grace);
    } catch (const BoundedProcessError& error) {
        return error;
    }
}

double secondsSince(SteadyClock::time_point start) {
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

// Parsing stops at the first character that is not a digit, so the newline from echo does no harm.
// Text without a leading number gives 0, which callers must reject before using it as a pid.
pid_t parsePid(std::string_view text) {
    pid_t pid = 0;
    std::from_chars(text.data(), text.data() + text.size(), pid);
    return pid;
}

struct OutcomeCase {
    std::string name;
    std::string executable;
    std::vector<std::string> arguments;
    // Which alternative it holds also says whether the run should return or throw.
    Outcome expected;
    std::string description; // of the error, when one is expected
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its
// bytes.
void PrintTo(const OutcomeCase& outcomeCase, std::ostream* out) { *out << outcomeCase.name; }

class BoundedProcessOutcome : public qvn::testing::PlatformFixture,
                              public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(BoundedProcessOutcome, ReturnsOrThrowsAsTheChildEnded) {
    const OutcomeCase& expected = GetParam();
    const Outcome outcome = runCatching(expected.executable, expected.arguments, 4.0);
    // Must stop the test on a mismatch, since the std::get calls below would throw on the wrong
    // alternative.
    ASSERT_EQ(outcome.index(), expected.expected.index());
    if (const auto* result = std::get_if<BoundedProcessResult>(&outcome)) {
        EXPECT_EQ(*result, std::get<BoundedProcessResult>(expected.expected));
    } else {
        const auto& error = std::get<BoundedProcessError>(outcome);
        EXPECT_EQ(error, std::get<BoundedProcessError>(expected.expected));
        EXPECT_STREQ(error.what(), expected.description.c_str());
    }
}

OutcomeCase shellCase(std::string name, std::string script, Outcome expected, std::string description = {}) {
    return {std::move(name), "/bin/sh", {"-c", std::move(script)}, std::move(expected), std::move(description)};
}

// Standard output is kept to the byte, while standard error loses its surrounding blanks. A byte
// that is not valid UTF-8, such as octal 377, becomes U+FFFD (EF BF BD) in both. On failure the
// error carries standard error only, and an empty message is described as "Command failed." A
// child ended by a signal reports the signal's own number as status, not the shell's 128 plus that
// number.
INSTANTIATE_TEST_SUITE_P(
    Cases, BoundedProcessOutcome,
    ::testing::Values(
        OutcomeCase{"true", "/usr/bin/true", {}, BoundedProcessResult{0, "", ""}, ""},
        shellCase("stdoutKeptStderrTrimmed", "printf 'a\\n'; printf '  word \\n' >&2",
                  BoundedProcessResult{0, "a\n", "word"}),
        shellCase("invalidUtf8Replaced", "printf 'x\\377y'; printf '\\377' >&2",
                  BoundedProcessResult{0, "x\xEF\xBF\xBDy", "\xEF\xBF\xBD"}),
        shellCase("silentFailure", "exit 3", BoundedProcessError::failed(3, ""), "Command failed."),
        shellCase("complaint", "echo 'sudo: a password is required' >&2; echo ignored; exit 1",
                  BoundedProcessError::failed(1, "sudo: a password is required"), "sudo: a password is required"),
        shellCase("endedBySignal", "kill -KILL $$", BoundedProcessError::failed(SIGKILL, ""), "Command failed.")),
    [](const auto& info) { return info.param.name; });

class BoundedProcessTest : public qvn::testing::PlatformFixture {};

TEST_F(BoundedProcessTest, PassesArgumentsUnchanged) {
    const auto result =
        BoundedProcess::run("/bin/sh", {"-c", "printf '%s|' \"$@\"", "sh", "two words", "", "$HOME", "*"}, 4.0);
    EXPECT_EQ(result.stdoutText, "two words||$HOME|*|");
}

TEST_F(BoundedProcessTest, LaunchFailureCarriesMinusOneAndTheReason) {
    const std::string missing = (home() / "no-such-tool").string();
    try {
        BoundedProcess::run(missing, {}, 4.0);
        FAIL() << "ran a missing program";
    } catch (const BoundedProcessError& error) {
        EXPECT_EQ(error.kind(), BoundedProcessError::Kind::failed);
        // An exit status lies between 0 and 255, so -1 cannot be mistaken for one.
        EXPECT_EQ(error.status(), -1);
        EXPECT_THAT(error.message(), HasSubstr("No such file or directory"));
        EXPECT_EQ(error.what(), error.message());
    }
}

TEST_F(BoundedProcessTest, RefusedToolIsALaunchFailure) {
    const auto marker = home() / "touched";
    // touch is used because it would leave a trace: the missing marker shows that the tool never
    // ran, rather than that it ran and failed.
    const Outcome outcome = runCatching("/usr/bin/touch", {marker.string()}, 4.0);
    ASSERT_TRUE(std::holds_alternative<BoundedProcessError>(outcome));
    EXPECT_EQ(std::get<BoundedProcessError>(outcome).status(), -1);
    EXPECT_THAT(std::get<BoundedProcessError>(outcome).message(), HasSubstr("/usr/bin/touch"));
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// The limits leave a loaded machine time to start the shells and let them
// write their pid files (and set their traps) before the time-out comes.
// A run that ends no process waits out the 30 s sleep; only that reaches
// this bound, however busy the machine.
constexpr double kFarBelowTheSleep = 20.0;

TEST_F(BoundedProcessTest, TimedOutSleeperIsEndedAndReaped) {
    const auto pidFile = home() / "sleeper.pid";
    const auto start = SteadyClock::now();
    // exec replaces the shell but keeps its pid, so the file names the sleep itself, which is the
    // runner's direct child.
    const Outcome outcome = runCatching("/bin/sh", {"-c", "echo $$ > '" + pidFile.string() + "'; exec sleep 30"}, 2.0);
    const double elapsed = secondsSince(start);

    ASSERT_TRUE(std::holds_alternative<BoundedProcessError>(outcome));
    const auto& error = std::get<BoundedProcessError>(outcome);
    EXPECT_EQ(error, BoundedProcessError::timedOut(2.0));
    EXPECT_STREQ(error.what(), "Command timed out after 2 s.");
    EXPECT_GE(elapsed, 2.0);
    EXPECT_LT(elapsed, kFarBelowTheSleep);
    // The shell wrote the file long before the time-out, so a short wait is enough.
    const auto sleeper = qvn::testing::waitForPidFile(pidFile, 1s);
    ASSERT_TRUE(sleeper);
    // The runner is its parent: no entry at all means it was reaped too.
    EXPECT_FALSE(qvn::testing::processState(*sleeper)) << "left behind in state " << *qvn::testing::processState(*sleeper);
}

TEST_F(BoundedProcessTest, ChildIgnoringTermIsKilledWithItsGrandchild) {
    const auto childFile = home() / "child.pid";
    const auto grandchildFile = home() / "grandchild.pid";
    // An ignored signal stays ignored in programs started afterwards, so the background sleep
    // ignores SIGTERM just as the shell does and only SIGKILL ends either. $! is the sleep's pid
    // and $$ the shell's; the closing wait keeps the shell alive as its parent.
    const std::string script = "trap '' TERM; sleep 30 & echo $! > '" + grandchildFile.string() + "'; echo $$ > '" +
                               childFile.string() + "'; wait";
    const auto start = SteadyClock::now();
    const Outcome outcome = runCatching("/bin/sh", {"-c", script}, 2.0);
    const double elapsed = secondsSince(start);

    ASSERT_TRUE(std::holds_alternative<BoundedProcessError>(outcome));
    EXPECT_EQ(std::get<BoundedProcessError>(outcome), BoundedProcessError::timedOut(2.0));
    EXPECT_GE(elapsed, 2.9); // the whole grace, as the child ignores SIGTERM
    EXPECT_LT(elapsed, kFarBelowTheSleep);
    const auto child = qvn::testing::waitForPidFile(childFile, 1s);
    const auto grandchild = qvn::testing::waitForPidFile(grandchildFile, 1s);
    ASSERT_TRUE(child && grandchild);
    // The runner reaps its own child before it returns, so this can be checked at once. The
    // grandchild is reaped by whichever process inherits it, so its end has to be waited for.
    EXPECT_FALSE(qvn::testing::processState(*child));
    EXPECT_TRUE(qvn::testing::waitUntilGone(*grandchild, qvn::testing::kHangLimit));
}

// A longer grace than the default is waited for in full before SIGKILL.
TEST_F(BoundedProcessTest, ChildIgnoringTermGetsTheGivenGrace) {
    const auto childFile = home() / "child.pid";
    // Loops over short sleeps instead of one long one, so that no long-lived grandchild is left
    // once the shell is killed.
    const std::string script = "trap '' TERM; echo $$ > '" + childFile.string() + "'; while :; do sleep 0.05; done";
    const auto start = SteadyClock::now();
    const Outcome outcome = runCatching("/bin/sh", {"-c", script}, 1.0, 2500ms);
    const double elapsed = secondsSince(start);

    ASSERT_TRUE(std::holds_alternative<BoundedProcessError>(outcome));
    EXPECT_EQ(std::get<BoundedProcessError>(outcome), BoundedProcessError::timedOut(1.0));
    // The limit of 1.0 s plus the grace of 2.5 s makes 3.5 s, less a tenth for timing slack.
    EXPECT_GE(elapsed, 3.4);
    const auto child = qvn::testing::waitForPidFile(childFile, 1s);
    ASSERT_TRUE(child);
    EXPECT_FALSE(qvn::testing::processState(*child));
}

// The grandchild outlives its parent, so it is no longer in the child's tree
// when the SIGKILL round comes.
TEST_F(BoundedProcessTest, GrandchildIgnoringTermIsKilledAfterTheChildEnded) {
    const auto grandchildFile = home() / "grandchild.pid";
    // Only the inner shell sets the trap; the outer one ends at SIGTERM. The word grandchild
    // becomes the inner shell's $0 and the file's path its $1. Its exec keeps both the pid written
    // to the file and the ignored signal.
    const std::string script = "sh -c 'trap \"\" TERM; echo $$ > \"$1\"; exec sleep 30' grandchild '" +
                               grandchildFile.string() + "' & wait";
    const auto start = SteadyClock::now();
    const Outcome outcome = runCatching("/bin/sh", {"-c", script}, 2.0);
    const double elapsed = secondsSince(start);

    ASSERT_TRUE(std::holds_alternative<BoundedProcessError>(outcome));
    EXPECT_EQ(std::get<BoundedProcessError>(outcome), BoundedProcessError::timedOut(2.0));
    EXPECT_LT(elapsed, kFarBelowTheSleep);
    const auto grandchild = qvn::testing::waitForPidFile(grandchildFile, 1s);
    ASSERT_TRUE(grandchild);
    EXPECT_TRUE(qvn::testing::waitUntilGone(*grandchild, qvn::testing::kHangLimit));
}

// Returns what has arrived when the writers close, a read fails or the limit passes, so a stuck
// writer costs time but cannot hang the test.
std::string readUntilClosed(int fd, std::chrono::milliseconds limit) {
    std::string text;
    const auto deadline = SteadyClock::now() + limit;
    std::array<char, 256> buffer{};
    while (SteadyClock::now() < deadline) {
        pollfd watched{fd, POLLIN, 0};
        // Each poll lasts at most 100 ms, so the deadline is looked at again even when nothing
        // comes. An interrupted poll is simply retried.
        if (::poll(&watched, 1, 100) <= 0) continue;
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        if (got <= 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return text;
}

// Puts an outcome into plain text, because the forked copy can hand back only bytes through its
// pipe.
std::string describe(const Outcome& outcome) {
    if (const auto* result = std::get_if<BoundedProcessResult>(&outcome)) {
        return "result " + std::to_string(result->status);
    }
    const auto& error = std::get<BoundedProcessError>(outcome);
    return "error " + std::to_string(error.status()) + " " + error.what();
}

// Runs `true` in a forked copy of this process whose SIGCHLD is ignored, as a
// parent that ignored it leaves it across exec, so the kernel reaps the
// command itself; this test process keeps its own disposition. The copy
// reports its outcome and how long the run took.
std::string runTrueWithChildSignalIgnored(double limit) {
    std::array<int, 2> fds{};
    // Close-on-exec keeps the command started by the copy from inheriting the pipe, which would
    // hold the write end open for as long as it ran.
    if (::pipe2(fds.data(), O_CLOEXEC) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::signal(SIGCHLD, SIG_IGN);
        const auto start = SteadyClock::now();
        const std::string outcome = describe(runCatching("/usr/bin/true", {}, limit));
        // Half the limit separates the two: with 10.0, a run under 5 s is quick, while one that
        // waited for the time-out would be slow.
        const std::string report = outcome + (secondsSince(start) < limit / 2 ? " quickly" : " slowly");
        [[maybe_unused]] const ssize_t written = ::write(fds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    // This process has closed its own write end, so the pipe ends when the copy exits. The wait is
    // the run's limit plus 10 s, so 20 s for a limit of 10.0, which leaves the copy time to report
    // even a time-out.
    const std::string report = readUntilClosed(fds[0], std::chrono::milliseconds(static_cast<int>(limit * 1000) + 10'000));
    ::close(fds[0]);
    // A failed fork gives -1, and kill with that pid would signal every process this one may
    // signal.
    if (pid > 0) {
        ::kill(pid, SIGKILL); // our own fork, finished or stuck
        // Collects the copy so that it does not remain as a zombie.
        platform::waitForExit(pid);
    }
    return report;
}

TEST_F(BoundedProcessTest, CommandReapedByTheKernelEndsTheWaitAtOnce) {
    // With SIGCHLD ignored the kernel discards the exit status, so waiting for the child fails
    // although the command succeeded. The runner has to take that as the end and report -1, not
    // keep waiting until the limit.
    EXPECT_EQ(runTrueWithChildSignalIgnored(10.0), "error -1 Command ended but its status could not be read. quickly");
}

TEST_F(BoundedProcessTest, OutputLargerThanAPipeIsReturnedWhole) {
    constexpr std::size_t kMiB = 1024 * 1024;
    // Each line is 16 bytes with its newline, so the output is 65,536 whole lines. That is more
    // than a pipe normally holds, so the child would block for good if the runner read only after
    // it had ended.
    const auto result = BoundedProcess::run("/bin/sh", {"-c", "yes 0123456789abcde | head -c 1048576"}, 10.0);
    ASSERT_EQ(result.stdoutText.size(), kMiB);
    EXPECT_THAT(result.stdoutText, StartsWith("0123456789abcde\n"));
    EXPECT_EQ(result.stdoutText.find_first_not_of("0123456789abcde\n"), std::string::npos);
}

TEST_F(BoundedProcessTest, GrandchildHoldingThePipesDoesNotHoldTheRunner) {
    const auto start = SteadyClock::now();
    // The shell exits at once, but its background sleep inherits both pipes and keeps them open
    // for 30 s. A runner that read until end of file would wait for the sleep, or until the limit.
    const auto result = BoundedProcess::run("/bin/sh", {"-c", "sleep 30 & echo $!; echo started >&2"}, 10.0);
    const double elapsed = secondsSince(start);

    const pid_t grandchild = parsePid(result.stdoutText);
    // Guards the kill below: a pid of 0 would signal this test's whole process group.
    ASSERT_GT(grandchild, 1);
    ::kill(grandchild, SIGKILL); // ours: started through the runner above
    EXPECT_EQ(result.stderrText, "started");
    EXPECT_LT(elapsed, 5.0); // well before the limit
}

TEST(BoundedProcessError, DescriptionsAndEquality) {
    EXPECT_STREQ(BoundedProcessError::timedOut(4.0).what(), "Command timed out after 4 s.");
    // Seconds are cut off, not rounded: 59.99 reads as 59, and 0.5 as 0.
    EXPECT_STREQ(BoundedProcessError::timedOut(59.99).what(), "Command timed out after 59 s.");
    EXPECT_STREQ(BoundedProcessError::timedOut(0.5).what(), "Command timed out after 0 s.");
    EXPECT_STREQ(BoundedProcessError::failed(7, "").what(), "Command failed.");
    EXPECT_STREQ(BoundedProcessError::failed(7, "no rule").what(), "no rule");

    EXPECT_EQ(BoundedProcessError::timedOut(0.5), BoundedProcessError::timedOut(0.5));
    // Equality looks at the exact limit, not at the description, and for failures at both the
    // status and the message.
    EXPECT_NE(BoundedProcessError::timedOut(0.5), BoundedProcessError::timedOut(1.0));
    EXPECT_NE(BoundedProcessError::failed(1, "x"), BoundedProcessError::failed(2, "x"));
    EXPECT_NE(BoundedProcessError::failed(1, "x"), BoundedProcessError::failed(1, "y"));
}

} // namespace
} // namespace qvn
