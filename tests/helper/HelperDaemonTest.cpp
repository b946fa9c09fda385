/*
 * Checks a helper daemon from outside: its replies on the socket, its standard error, its exit
 * status and the files it leaves. A test first prepares the platform files and the environment,
 * then starts the daemon and sends it requests with ask. Settings persist from one request to the
 * next, so a switch is checked by a later reading. That matters because a reply alone does not
 * show that a command ran or was held back. One test runs the server inside the test process
 * instead, to give it a shorter command limit.
 */
#include "HelperDaemonFixture.hpp"
#include "platform/Posix.hpp"

#include "QVNCore/Process/BoundedProcess.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "helper/HelperServer.hpp"
#include "support/ProcessWait.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <fstream>
#include <functional>
#include <iterator>
#include <future>
#include <memory>

namespace qvn {
namespace {

using std::chrono::seconds;

TEST_F(HelperDaemon, VersionPrintsAndTouchesNothing) {
    // A plain file at the socket path would end a normal start-up, so its unchanged text and the
    // printed version show that --version wins even after a --socket option.
    std::ofstream(socketPath()) << "keep";
    const auto result = BoundedProcess::run(QVN_BUILD_BIN_DIR "/qvn-helper",
                                            {"--socket", socketPath().string(), "--version"}, 10);
    EXPECT_EQ(result.stdoutText, "qvn-helper 3.0.0\n");
    EXPECT_EQ(readText(socketPath()), "keep");
}

TEST_F(HelperDaemon, ServesTheFirstSocketPathPrivatelyWithoutPidFile) {
    const fs::path second = base() / "second.sock";
    auto daemon = start({"--socket", socketPath().string(), "--socket", second.string()});
    ASSERT_TRUE(daemon->waitUntilListening());

    // The whole log is compared, so any additional line, such as a warning, fails the test.
    EXPECT_EQ(daemon->errorOutput(), standInLine() + "[qvn-helper] listening on " + socketPath().string() +
                                         ", pid " + std::to_string(daemon->pid()) + "\n");
    struct stat status{};
    ASSERT_EQ(::lstat(socketPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    // The mask 07777 also keeps the set-id and sticky bits, so none of them may be set beside read
    // and write for the owner.
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_FALSE(fs::exists(second));
    EXPECT_FALSE(fs::exists(home() / ".qvn"));
    EXPECT_EQ(ask("STATUS"), "0");
}

// No allowPmset here, so sudo finds no rule. STATUS still answers because it runs pmset directly,
// without sudo.
TEST_F(HelperDaemon, PassesOnTheSudoRefusalWithoutARule) {
    auto daemon = serve();
    EXPECT_EQ(ask("DISABLE"), "ERR: sudo: a password is required");
    EXPECT_EQ(ask("SLEEPNOW"), "ERR: sudo: a password is required");
    EXPECT_EQ(ask("STATUS"), "0");
}

TEST_F(HelperDaemon, SwitchesSleepAndLowPowerModeThroughSudo) {
    allowPmset();
    auto daemon = serve();
    // The order matters: each switch is followed by a reading of the value it set, and SLEEPNOW
    // comes last because its effect is read from the file instead.
    const std::pair<const char*, const char*> steps[] = {
        {"DISABLE", "OK"},         {"STATUS", "1"},          {"ENABLE", "OK"},
        {"STATUS", "0"},           {"LOWPOWER_STATUS", "0"}, {"LOWPOWER_ON", "OK"},
        {"LOWPOWER_STATUS", "1"},  {"LOWPOWER_OFF", "OK"},   {"LOWPOWER_STATUS", "0"},
        {"SLEEPNOW", "OK"},
    };
    for (const auto& [request, reply] : steps) EXPECT_EQ(ask(request), reply) << request;
    // "OK" tells only that the command succeeded; the count shows that pmset was asked to sleep
    // exactly once.
    EXPECT_EQ(nlohmann::json::parse(*readRootFile("var/pmset.json"))["sleepNow"]["count"], 1);
}

TEST_F(HelperDaemon, AnswersOnlyTheExactWordsAfterTrimming) {
    auto daemon = serve();
    // Only white space at the ends is dropped. "STATUS STATUS" keeps its inner space and so
    // matches no command word, and a request that is empty after trimming is refused too.
    const std::pair<std::string, const char*> cases[] = {
        {"STATUS\n", "0"}, {"  STATUS", "0"},    {"\tSTATUS \r\n", "0"},     {"status", "ERR"},
        {"", "ERR"},       {"\n  \n", "ERR"},    {"STATUS STATUS", "ERR"},   {"\xff", "ERR"},
    };
    for (const auto& [request, reply] : cases) EXPECT_EQ(ask(request), reply) << '"' << request << '"';
}

TEST_F(HelperDaemon, RepliesWithTheErrorOfAFailedPmset) {
    // STATUS needs no sudo rule, so the error text in the reply comes from pmset itself.
    setKnobs({{"failWith", "pmset: the power settings are locked"}});
    auto daemon = serve();
    EXPECT_EQ(ask("STATUS"), "ERR: pmset: the power settings are locked");
}

// The daemon's own server, in this process, with a shorter command limit.
TEST_F(HelperDaemon, TimesOutASlowPmsetAndLeavesNoProcessBehind) {
    allowPmset();
    setKnobs({{"delaySeconds", 30}});
    // The last argument is the command limit in seconds; the 1.0 comes back as "1 s" in the reply
    // below.
    helper::HelperServer server(socketPath().string(), false, 1.0);
    ASSERT_TRUE(server.start());
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(ask("DISABLE"), "ERR: Command timed out after 1 s.");
    // Far below the 30 s run: only waiting it out reaches this.
    EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(20));
    // Polled, because the reply may arrive a little before the last of the ended processes has
    // gone from /proc.
    EXPECT_TRUE(testing::waitUntil([&] { return standInProcesses().empty(); }, testing::kHangLimit));
    server.stop();
}

TEST_F(HelperDaemon, ServesRequestsConcurrently) {
    // Four readings one after another would take 4 x 1.5 = 6 s, above the 4 s allowed below; side
    // by side they take little more than 1.5 s.
    setKnobs({{"delaySeconds", 1.5}});
    auto daemon = serve();
    const auto started = std::chrono::steady_clock::now();
    std::vector<std::future<std::string>> replies;
    for (int i = 0; i < 4; ++i) replies.push_back(std::async(std::launch::async, [&] { return ask("STATUS"); }));
    for (auto& reply : replies) EXPECT_EQ(reply.get(), "0");
    EXPECT_LT(std::chrono::steady_clock::now() - started, seconds(4));
}

// Requests pile up while the daemon is held up (stopped here, as a loaded or
// suspended machine may hold it). Once it goes on it carries them out in the
// order they came, a switch alone: a later ENABLE never runs before or beside
// an earlier DISABLE, and a reading sees the switches before it. Run beside
// each other, the switches would end in either order.
TEST_F(HelperDaemon, CarriesOutWhatPiledUpInTheOrderItCame) {
    allowPmset();
    auto daemon = serve();
    // sleepDisabled is the value that must remain after the last request of the case.
    struct Case {
        std::vector<std::string> requests;
        std::vector<std::string> replies;
        std::string sleepDisabled;
    };
    const Case cases[] = {
        {{"DISABLE", "ENABLE"}, {"OK", "OK"}, "0"},
        {{"ENABLE", "DISABLE"}, {"OK", "OK"}, "1"},
        {{"STATUS", "DISABLE", "STATUS", "ENABLE", "STATUS"}, {"0", "OK", "1", "OK", "0"}, "0"},
    };
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        for (const auto& c : cases) {
            SCOPED_TRACE(::testing::PrintToString(c.requests) + " round " + std::to_string(round));
            // Brings every case to the same start: the second one leaves sleep disabled, and the
            // third expects its first STATUS to read 0.
            ASSERT_EQ(ask("ENABLE"), "OK");
            // A stopped daemon accepts nothing, but the kernel still completes connections into
            // the listen backlog and buffers their bytes. Each SentRequest can therefore be built
            // in full before SIGCONT, which fixes the order of arrival.
            ASSERT_TRUE(testing::stopProcess(daemon->pid(), testing::kHangLimit));
            std::vector<testing::SentRequest> sent;
            for (const auto& request : c.requests) sent.emplace_back(socketPath(), request);
            ASSERT_EQ(::kill(daemon->pid(), SIGCONT), 0);
            std::vector<std::string> replies;
            for (auto& request : sent) replies.push_back(request.reply());
            EXPECT_EQ(replies, c.replies);
            // Two switches both reply "OK" in either order, so the final setting, read without the
            // daemon, shows which one ran last.
            EXPECT_EQ(pmsetValue(BoundedProcess::run("/usr/bin/pmset", {"-g"}, 10).stdoutText, "SleepDisabled"),
                      c.sleepDisabled);
        }
    }
}

TEST_F(HelperDaemon, TerminationSignalsRemoveTheSocketAndExitZero) {
    for (const int signal : {SIGTERM, SIGINT}) {
        auto daemon = serve();
        ASSERT_EQ(::kill(daemon->pid(), signal), 0);
        // Waited for before the path is checked, since the socket may still exist while the daemon
        // shuts down.
        EXPECT_EQ(daemon->waitForExit(), 0) << signal;
        EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath()))) << signal;
    }
}

TEST_F(HelperDaemon, ASecondInstanceTakesOverAndKeepsItsSocketWhenTheFirstStops) {
    auto first = serve();
    // Both daemons use the same path, so the inode number is what tells their sockets apart.
    const ino_t firstSocket = inodeOf(socketPath());
    auto second = serve();
    const ino_t secondSocket = inodeOf(socketPath());
    EXPECT_NE(firstSocket, secondSocket);

    ASSERT_EQ(::kill(first->pid(), SIGTERM), 0);
    EXPECT_EQ(first->waitForExit(), 0);
    // The first daemon must not remove the path on its way out, because the socket there now
    // belongs to the second.
    EXPECT_EQ(inodeOf(socketPath()), secondSocket);
    EXPECT_EQ(ask("STATUS"), "0");

    ASSERT_EQ(::kill(second->pid(), SIGTERM), 0);
    EXPECT_EQ(second->waitForExit(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath())));
}

// Connects as the unprivileged account "nobody" from a forked child, writes
// `request` without half-closing and returns the reply it read, passed back
// through a pipe. A daemon that read the request before judging the peer
// would wait for its end until the 30-second time-out, longer than this
// waits for a reply.
std::string askAsAnotherAccount(const fs::path& socketPath, const std::string& request) {
    int channel[2];
    if (::pipe(channel) != 0) return "pipe failed";
    const auto address = unixSocketAddress(socketPath.string());
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The group is changed first: after setuid gives up root, the process may no longer change
        // its group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0 ||
            ::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
            ::_exit(1);
        }
        // The daemon may have answered and closed already: no SIGPIPE then.
        [[maybe_unused]] auto sent = ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        char buffer[256];
        ssize_t count = 0;
        while ((count = ::read(fd, buffer, sizeof buffer)) > 0) sent = ::write(channel[1], buffer, static_cast<size_t>(count));
        ::_exit(0);
    }
    ::close(channel[1]);
    std::string reply;
    pollfd readable{channel[0], POLLIN, 0};
    char buffer[256];
    // Ends when the child exits, since the parent's copy of the write end is closed above and the
    // pipe then reports its end. A silent daemon ends it after 15 s.
    while (::poll(&readable, 1, 15000) == 1) {
        const auto count = ::read(channel[0], buffer, sizeof buffer);
        if (count <= 0) break;
        reply.append(buffer, static_cast<size_t>(count));
    }
    ::close(channel[0]);
    const auto ended = platform::waitForExit(child);
    // The child exits with 1 when it cannot change account or connect, which keeps that case apart
    // from a daemon that closed without a reply.
    return ended && ended->succeeded() ? reply : "could not connect";
}

TEST_F(HelperDaemon, AnswersAnotherAccountErrAndRunsNothing) {
    if (::geteuid() != 0) GTEST_SKIP() << "connecting as another account needs root";
    // With the rule in place a DISABLE that got through would take effect, so the STATUS of 0 at
    // the end shows that nothing ran.
    allowPmset();
    auto daemon = serve();
    // Opened up on purpose: the mode alone would stop the other account
    // before the daemon could judge it.
    fs::permissions(base(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    // All bits but execute give 0666; connecting to a Unix socket needs write permission on it.
    fs::permissions(socketPath(), fs::perms::all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));

    EXPECT_EQ(askAsAnotherAccount(socketPath(), "DISABLE"), "ERR");
    EXPECT_EQ(ask("STATUS"), "0");
}

TEST_F(HelperDaemon, ServesPathsUpTo103BytesAndRefusesLongerOnes) {
    // Fills the name up to the wanted total: a folder of 31 bytes with its slash gets 73 letters
    // for 104. The folder must be shorter than the length, or the unsigned subtraction wraps
    // round.
    const auto pathOfLength = [&](std::size_t length) {
        const std::string folder = base().string() + "/";
        return folder + std::string(length - folder.size(), 'a');
    };
    const std::string tooLong = pathOfLength(104);
    auto refused = start({"--socket", tooLong});
    EXPECT_EQ(refused->waitForExit(), 1);
    EXPECT_EQ(refused->errorOutput(), standInLine() + "[qvn-helper] socket path too long: " + tooLong + "\n");
    EXPECT_FALSE(fs::exists(tooLong));

    const std::string longest = pathOfLength(103);
    auto served = start({"--socket", longest});
    ASSERT_TRUE(served->waitUntilListening());
    EXPECT_EQ(testing::exchange(longest, "STATUS"), "0");
}

TEST_F(HelperDaemon, RefusesAnEmptySocketPath) {
    // An empty value is an error, unlike a trailing --socket with no value at all, which selects
    // the default path.
    auto refused = start({"--socket", ""});
    EXPECT_EQ(refused->waitForExit(), 1);
    EXPECT_EQ(refused->errorOutput(), standInLine() + "[qvn-helper] empty socket path\n");
}

// Start-up replaces only what a helper leaves behind; a user's file of the
// same name ends start-up instead.
TEST_F(HelperDaemon, ReplacesOnlyASocketOrALinkToNothingAtItsPath) {
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        const char* refusal; // nullptr: served
    };
    const Case cases[] = {
        {"regular file", [](const fs::path& path) { std::ofstream(path) << "notes"; }, "a regular file"},
        {"folder", [](const fs::path& path) { fs::create_directory(path); }, "a folder"},
        {"link to a file",
         [&](const fs::path& path) {
             std::ofstream(base() / "target") << "notes";
             fs::create_symlink(base() / "target", path);
         },
         "a symbolic link"},
        {"link to nothing", [&](const fs::path& path) { fs::create_symlink(base() / "nowhere", path); }, nullptr},
        {"socket of a killed helper",
         [&](const fs::path&) {
             // SIGKILL leaves the daemon no chance to remove its socket, which is how the stale
             // one comes about. Waiting for the exit makes sure that nobody serves it any more.
             auto killed = serve();
             ::kill(killed->pid(), SIGKILL);
             killed->waitForExit();
         },
         nullptr},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Clears what the previous case left, be it a file, a folder or a socket. A symbolic link
        // is removed itself, not its target.
        fs::remove_all(socketPath());
        each.make(socketPath());
        // symlink_status looks at the link and not at what it points to, so replacing a link by
        // another kind of entry would show.
        const auto before = fs::symlink_status(socketPath()).type();
        auto daemon = start({"--socket", socketPath().string()});
        if (each.refusal != nullptr) {
            EXPECT_EQ(daemon->waitForExit(), 1);
            EXPECT_EQ(daemon->errorOutput(), standInLine() + "[qvn-helper] not removing " + socketPath().string() +
                                                 ": it is " + each.refusal + ", not a socket\n");
            EXPECT_EQ(fs::symlink_status(socketPath()).type(), before);
        } else {
            ASSERT_TRUE(daemon->waitUntilListening()) << daemon->errorOutput();
            EXPECT_EQ(ask("STATUS"), "0");
        }
    }
    // Written by the "link to a file" case; the text must have survived the refusal and the later
    // clean-ups.
    EXPECT_EQ(readText(base() / "target"), "notes");
}

TEST_F(HelperDaemon, NamesAMissingStandInFolderAtStartUp) {
    // The variable is set before serve, because the daemon takes its environment when it starts. A
    // missing folder does not stop it from listening.
    const fs::path missing = base() / "no-root";
    ::setenv("QVN_PLATFORM_ROOT", missing.c_str(), 1);
    auto daemon = serve();
    // Takes the first line with its newline, as the listening line follows it. Without a newline,
    // npos + 1 wraps to 0 and the comparison fails on an empty string.
    EXPECT_EQ(daemon->errorOutput().substr(0, daemon->errorOutput().find('\n') + 1),
              "[qvn-helper] stand-ins from " + missing.string() + " (missing: every command will fail)\n");
}

TEST_F(HelperDaemonDefaultSocket, ATrailingSocketOptionServesTheDefaultPathWithAPidFile) {
    const fs::path defaultPath = kDefaultPath;
    const fs::path pidFile = home() / ".qvn" / "qvn-helper.pid";
    auto daemon = start({"--socket"});
    ASSERT_TRUE(daemon->waitUntilListening()) << daemon->errorOutput();
    // The file holds the bare digits of the pid, with no newline after them.
    EXPECT_EQ(readText(pidFile), std::to_string(daemon->pid()));
    EXPECT_EQ(testing::exchange(defaultPath, "STATUS"), "0");

    ASSERT_EQ(::kill(daemon->pid(), SIGTERM), 0);
    EXPECT_EQ(daemon->waitForExit(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(defaultPath)));
    EXPECT_FALSE(fs::exists(pidFile));
}

} // namespace
} // namespace qvn
