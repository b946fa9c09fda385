/*
 * Starts real child processes through spawnProcess and checks what they may run, what they inherit
 * and how a failed start is reported. Most tests build a request with shell, pass it to runToEnd
 * and compare the text the child printed. Others expect a SpawnError and look for a marker file
 * that a wrongly started program would have left. Several tests change state of the whole process,
 * such as descriptors, limits, signals, variables or the working folder, and put it back before
 * they end.
 */
#include "platform/Spawn.hpp"
#include "platform/OpenFileLimit.hpp"
#include "platform/Posix.hpp"

#include "platform/PlatformRoot.hpp"

#include "support/PlatformFixture.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qvn::platform {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr auto kLimit = std::chrono::seconds(10);

// The default of -1 lies outside the 0 to 255 a process can exit with, so it can't be mistaken for
// a real status.
struct Finished {
    int exitStatus = -1;
    std::string output;
};

// Collects bytes until end of file, a read error or the deadline. The short poll brings the loop
// back to the clock every 100 ms, so a child that keeps the pipe open without writing can't hang
// the test.
std::string readToEnd(int fd) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + kLimit;
    std::array<char, 4096> buffer{};
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd watched{fd, POLLIN, 0};
        if (::poll(&watched, 1, 100) <= 0) continue;
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        // Zero is end of file, which comes only once every copy of the write end is closed, the
        // caller's own included.
        if (got <= 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    return text;
}

// Runs the request with its standard output on a pipe unless it names one.
Finished runToEnd(SpawnRequest request) {
    const Pipe pipe = makePipe();
    if (request.stdoutFd < 0) request.stdoutFd = pipe.writeFd;
    const pid_t pid = spawnProcess(request);
    ::close(pipe.writeFd);
    Finished finished;
    // Reading comes before waiting: a child that writes more than the pipe can hold blocks until
    // someone reads, and would never exit. The write end is closed first, or this read would run
    // to its deadline.
    finished.output = readToEnd(pipe.readFd);
    ::close(pipe.readFd);
    const auto ended = waitForExit(pid);
    // A child that did not exit by itself, for example one ended by a signal, is reported as -1.
    finished.exitStatus = ended && ended->exited ? ended->code : -1;
    return finished;
}

// The descriptors stay at -1, so runToEnd can tell that standard output is still free for its
// pipe.
SpawnRequest shell(const std::string& script) { return {"/bin/sh", {"-c", script}, {}, -1, -1, -1}; }

// Sets an environment variable for the length of a scope. The old value is copied into a string
// because setenv may invalidate the pointer getenv returned.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value, 1);
    }
    ~ScopedVariable() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept, so the name must outlive this object.
    const char* name_;
    // Empty means the variable did not exist, and the destructor then removes it instead of
    // leaving it set to an empty text.
    std::optional<std::string> old_;
};

// Keeps a copy of a standard descriptor and puts it back afterwards.
class SavedDescriptor {
public:
    // The copy gets number 3 or higher, so it never occupies one of the standard numbers the tests
    // close and refill. Close-on-exec keeps it out of the children.
    explicit SavedDescriptor(int fd) : fd_(fd), copy_(::fcntl(fd, F_DUPFD_CLOEXEC, 3)) {}
    ~SavedDescriptor() {
        ::dup2(copy_, fd_);
        ::close(copy_);
    }

private:
    int fd_;
    int copy_;
};

// Puts the working folder back afterwards.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
        std::filesystem::current_path(folder);
    }
    ~ScopedWorkingFolder() { std::filesystem::current_path(previous_); }

private:
    std::filesystem::path previous_;
};

class SpawnTest : public qvn::testing::PlatformFixture {};

TEST_F(SpawnTest, RefusedToolRunsNothing) {
    // Every spelling names touch, so any one that ran would leave the marker.
    const auto marker = home() / "touched";
    for (const char* tool : {"/usr/bin/touch", "/usr/sbin/../bin/touch", "/bin/touch", "/sbin/../usr/bin/touch"}) {
        try {
            spawnProcess({tool, {marker.string()}, {}, -1, -1, -1});
            ADD_FAILURE() << tool << " was started";
        } catch (const SpawnError& error) {
            // The message has to quote the path as the caller spelled it, not in a resolved form.
            EXPECT_THAT(error.what(), HasSubstr(tool));
        }
    }
    EXPECT_FALSE(std::filesystem::exists(marker));
}

TEST_F(SpawnTest, LinkToSystemToolIsRefused) {
    const auto marker = home() / "touched";
    const auto link = home() / "innocent";
    std::filesystem::create_symlink("/usr/bin/touch", link);
    // The link's own path lies in the home folder and names no system tool, so the refusal has to
    // come from where the link leads.
    EXPECT_THROW(spawnProcess({link.string(), {marker.string()}, {}, -1, -1, -1}), SpawnError);
    EXPECT_FALSE(std::filesystem::exists(marker));
}

// Each root would let the stand-in route reach a live program; the arguments
// make that program leave the marker.
TEST_F(SpawnTest, StandInThatLeavesTheRootRunsNothing) {
    namespace fs = std::filesystem;
    const auto marker = home() / "made";
    const auto workingFolder = home() / "working";
    fs::create_directories(workingFolder / "usr/bin");
    // This is touch under the name install. A root of "." leads to it only while the working
    // folder is the one above it, which is why the loop runs under ScopedWorkingFolder.
    fs::copy_file("/usr/bin/touch", workingFolder / "usr/bin/install");
    fs::create_symlink("/", home() / "top");
    fs::remove(root() / "usr/bin/install");
    fs::create_symlink("/usr/bin/touch", root() / "usr/bin/install");
    struct Case {
        fs::path root;
        std::vector<std::string> arguments;
    };
    const std::array<Case, 3> cases{{
        {".", {marker.string()}},
        {home() / "top", {"-D", "/dev/null", marker.string()}},
        {root(), {marker.string()}},
    }};

    const ScopedWorkingFolder working(workingFolder);
    for (const Case& escape : cases) {
        setPlatformRootOverride(escape.root);
        EXPECT_THROW(spawnProcess({"/usr/bin/install", escape.arguments, {}, -1, -1, -1}), SpawnError) << escape.root;
        EXPECT_FALSE(fs::exists(marker)) << escape.root;
    }
}

TEST_F(SpawnTest, ExecFailureIsASpawnErrorWithItsReason) {
    const auto plainFile = home() / "not-a-program";
    writeRootFile("var/unused", "");
    // Copying a file keeps its permission bits, so the result has no execute permission and exec
    // fails with "Permission denied" rather than with a missing file.
    std::filesystem::copy_file(root() / "var/unused", plainFile);
    const std::array<std::pair<std::string, std::string>, 2> cases{{
        {(home() / "missing").string(), "No such file or directory"},
        {plainFile.string(), "Permission denied"},
    }};
    for (const auto& [path, reason] : cases) {
        try {
            spawnProcess({path, {}, {}, -1, -1, -1});
            ADD_FAILURE() << path << " was started";
        } catch (const SpawnError& error) {
            EXPECT_THAT(error.what(), HasSubstr(path));
            EXPECT_THAT(error.what(), HasSubstr(reason));
        }
    }
}

TEST_F(SpawnTest, ChildEnvironmentDropsSudoVariablesAndNamesTheRoot) {
    const ScopedVariable sudoUser("SUDO_USER", "someone");
    const ScopedVariable sudoUid("SUDO_UID", "501");
    // The in-process root wins over a stale variable.
    const ScopedVariable staleRoot(kPlatformRootVariable, "/elsewhere");
    SpawnRequest request = shell("env");
    // The value of FOO holds a second equals sign, which must survive. SUDO_COMMAND is asked for
    // by the request itself, so unlike the inherited SUDO_ variables it must reach the child.
    request.environment = {{"FOO", "bar=baz"}, {"SUDO_COMMAND", "asked for"}};

    const Finished finished = runToEnd(request);
    // Each variable on a line of its own, the first one too.
    const std::string lines = "\n" + finished.output;

    EXPECT_EQ(finished.exitStatus, 0);
    EXPECT_THAT(lines, Not(HasSubstr("SUDO_USER=")));
    EXPECT_THAT(lines, Not(HasSubstr("SUDO_UID=")));
    EXPECT_THAT(lines, HasSubstr("\nSUDO_COMMAND=asked for\n"));
    EXPECT_THAT(lines, HasSubstr("\nFOO=bar=baz\n"));
    // The newlines on both sides make this match a whole line, so a longer path that merely starts
    // with the root would fail.
    EXPECT_THAT(lines, HasSubstr("\nQVN_PLATFORM_ROOT=" + root().string() + "\n"));
    EXPECT_THAT(lines, Not(HasSubstr("/elsewhere")));
    EXPECT_THAT(lines, HasSubstr("\nHOME=" + home().string() + "\n"));
}

TEST_F(SpawnTest, InheritedDescriptorsAreClosed) {
    const int leaked = ::dup(2); // no close-on-exec flag
    ASSERT_GE(leaked, 3);
    // Descriptor 2 is the control: it must show as open, which proves that the look into /proc
    // works and that "closed" for the other number means something.
    const std::string check = "for fd in " + std::to_string(leaked) +
                              " 2; do if [ -e /proc/$$/fd/$fd ]; then echo open; else echo closed; fi; done";

    const Finished finished = runToEnd(shell(check));
    ::close(leaked);

    EXPECT_EQ(finished.output, "closed\nopen\n");
}

TEST_F(SpawnTest, SignalMaskAndIgnoredSignalsAreReset) {
    sigset_t blocked;
    sigset_t previousMask;
    ::sigemptyset(&blocked);
    ::sigaddset(&blocked, SIGUSR1);
    ::pthread_sigmask(SIG_BLOCK, &blocked, &previousMask);
    // A blocked signal and an ignored one both survive exec, so without a reset in the spawn the
    // child would show SIGUSR1 in SigBlk and SIGUSR2 in SigIgn.
    struct sigaction ignore {};
    struct sigaction previousAction {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGUSR2, &ignore, &previousAction);

    // With exec, grep takes the place of the shell, so /proc/self describes the very process that
    // was spawned.
    const Finished finished = runToEnd(shell("exec grep -E '^Sig(Blk|Ign)' /proc/self/status"));

    ::sigaction(SIGUSR2, &previousAction, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    // The whole masks are compared, so a signal that was already blocked or ignored before this
    // test must be cleared too.
    EXPECT_EQ(finished.output, "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n");
}

TEST_F(SpawnTest, ClosedStandardInputReadsAsEmpty) {
    const SavedDescriptor savedInput(0);
    ::close(0);

    // read fails both on an empty input and on a missing one. The second check tells them apart:
    // number 0 must exist in the child although it is closed here.
    const Finished finished =
        runToEnd(shell("if read line; then echo \"read:$line\"; else echo eof; fi; [ -e /proc/$$/fd/0 ] && echo open"));

    EXPECT_EQ(finished.output, "eof\nopen\n");
}

// A source that is itself one of the child's standard numbers must not be
// overwritten before it is placed.
TEST_F(SpawnTest, StandardSourcesMayBeLowDescriptors) {
    const SavedDescriptor savedInput(0);
    const Pipe pipe = makePipe();
    ::dup2(pipe.writeFd, 0);
    ::close(pipe.writeFd);
    const int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    SpawnRequest request = shell("echo hi");
    // The sources cross over: the child's input comes from devNull and its output from number 0.
    // If 0 were filled from devNull first, the pipe would be lost before it was copied to 1, and
    // "hi" would never arrive.
    request.stdinFd = devNull;
    request.stdoutFd = 0;

    const pid_t pid = spawnProcess(request);
    ::close(devNull);
    ::close(0);
    const std::string output = readToEnd(pipe.readFd);
    ::close(pipe.readFd);
    waitForExit(pid);

    EXPECT_EQ(output, "hi\n");
}

// Placing the child's standard descriptors costs this process none: a child
// starts while every number under the limit is taken.
TEST_F(SpawnTest, AChildStartsWhileThisProcessHasNoDescriptorToSpare) {
    const Pipe pipe = makePipe();
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    // The limit is one above the highest number allowed, so it must exceed the pipe's write end: a
    // write end of 5 gives 64, one of 100 gives 101. A small limit also keeps the filling loop
    // short.
    const rlimit small{std::max<rlim_t>(64, static_cast<rlim_t>(pipe.writeFd) + 1), files.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &small), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);
    // Saved at once, because later calls may change errno. EMFILE proves that the loop stopped at
    // the limit and not for another reason.
    const int full = errno;
    SpawnRequest request = shell("echo hi");
    request.stdoutFd = pipe.writeFd;

    std::optional<pid_t> pid;
    std::string error;
    // A refusal is caught and kept as text, so the fillers are closed and the limit is restored
    // before any expectation reports it.
    try {
        pid = spawnProcess(request);
    } catch (const SpawnError& refused) {
        error = refused.what();
    }
    for (int fd : fillers) ::close(fd);
    ::setrlimit(RLIMIT_NOFILE, &files);
    ::close(pipe.writeFd);
    const std::string output = readToEnd(pipe.readFd);
    ::close(pipe.readFd);
    if (pid) waitForExit(*pid);

    EXPECT_EQ(full, EMFILE);
    EXPECT_TRUE(pid.has_value()) << error;
    EXPECT_EQ(output, "hi\n");
}

// A process that raised its soft limit of open files hands its children the
// one it started with: programs that use select() fail above descriptor
// 1 023. The hard limit stays as it is.
TEST_F(SpawnTest, AChildGetsTheSoftLimitOfOpenFilesThisProcessStartedWith) {
    rlimit files{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &files), 0);
    if (files.rlim_max < 2048) GTEST_SKIP() << "the hard limit of " << files.rlim_max << " leaves nothing to raise";
    // Sets a known soft limit right before the raise. The child must print this 1024, while this
    // process has already moved up to the hard limit.
    const rlimit common{1024, files.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &common), 0);
    ASSERT_TRUE(raiseOpenFileLimit());
    EXPECT_EQ(openFileLimit(), files.rlim_max);

    const Finished finished = runToEnd(shell("ulimit -Sn; ulimit -Hn"));

    ::setrlimit(RLIMIT_NOFILE, &files);
    // The shell's ulimit prints a word, not a number, for an infinite limit.
    const std::string hard = files.rlim_max == RLIM_INFINITY ? "unlimited" : std::to_string(files.rlim_max);
    EXPECT_EQ(finished.output, "1024\n" + hard + "\n");
}

} // namespace
} // namespace qvn::platform
