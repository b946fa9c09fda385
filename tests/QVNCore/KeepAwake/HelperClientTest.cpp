/*
 * Runs the helper client against real Unix sockets, mostly with a scripted server on its own
 * thread that records each request and plays back a prepared reply. One exchange is one
 * connection: the client sends a word, ends its sending side, and reads until the server hangs up
 * or a limit is met. Failures arrive as HelperError, which errorOf turns into a value for the
 * tables to compare. Coroutine calls are driven to their end on a manual executor. The last test
 * starts the actual helper program and changes its sudo rules while it runs.
 */
#include "QVNCore/KeepAwake/HelperClient.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "QVNCore/Support/Text.hpp"
#include "platform/Descriptors.hpp"
#include "support/ChildGroup.hpp"
#include "support/ForeignAccountServer.hpp"
#include "support/PlatformFixture.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

// The caller owns the returned descriptor. Once listen has succeeded, clients can connect even
// before accept is called, as the kernel queues them.
int listenOn(const fs::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const auto address = unixSocketAddress(path.string());
    if (fd < 0 || !address || ::bind(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0 ||
        ::listen(fd, 4) != 0) {
        throw std::runtime_error("cannot listen on " + path.string());
    }
    return fd;
}

// How a reply goes out: in pieces of `piece` bytes (the whole at once when
// 0), one write each, `pause` apart.
struct Delivery {
    std::size_t piece = 0;
    std::chrono::milliseconds pause{0};
};

// Serves one connection per reply, in order: reads each request to its end,
// then answers with the reply and hangs up, or with nothing at all (keeping
// the connection open) when there is none.
class ScriptedServer {
public:
    // Wraps the one reply in a list; nullopt thus means one connection that is read but never
    // answered.
    explicit ScriptedServer(std::optional<std::string> reply, Delivery delivery = {})
        : ScriptedServer(std::vector{std::move(reply)}, delivery) {}
    // The initialisers run in member order, so the socket is already listening when the thread
    // starts, and a client may connect as soon as the constructor returns.
    explicit ScriptedServer(std::vector<std::optional<std::string>> replies, Delivery delivery = {})
        : path_(folder_ / "helper.sock"), listenFd_(listenOn(path_)),
          thread_([this, replies = std::move(replies), delivery] { serve(replies, delivery); }) {}

    // Shutting the listening socket down wakes a thread blocked in accept, so the join can finish.
    // Descriptors are closed after the join, since closing earlier could let the thread use a
    // number that has been given to something else.
    ~ScriptedServer() {
        ::shutdown(listenFd_, SHUT_RDWR);
        thread_.join();
        ::close(listenFd_);
        // Still open only when the last connection was to stay unanswered; answered ones were
        // closed and reset to -1.
        if (connectionFd_ >= 0) ::close(connectionFd_);
    }

    const fs::path& path() const { return path_; }
    // What the client sent, once the exchanges are over.
    const std::vector<std::string>& requests() const { return requests_; }
    // The latest request, or an empty string when nobody connected.
    std::string received() const { return requests_.empty() ? std::string() : requests_.back(); }

private:
    void serve(const std::vector<std::optional<std::string>>& replies, Delivery delivery) {
        for (const std::optional<std::string>& reply : replies) {
            connectionFd_ = ::accept(listenFd_, nullptr, nullptr);
            // Reached when the destructor shuts the socket down before all replies are used.
            if (connectionFd_ < 0) return;
            // Returns once the client has ended its sending side, so a client that kept it open
            // would get no reply. The request is recorded before the reply goes out, which lets a
            // test read it after its exchange.
            requests_.push_back(platform::readToEnd(connectionFd_));
            // Leaves the connection open on purpose: the client must see silence, not an end of
            // stream.
            if (!reply) return;
            deliver(*reply, delivery);
            ::close(std::exchange(connectionFd_, -1));
        }
    }

    // Stops early when the client has gone.
    void deliver(std::string_view reply, Delivery delivery) const {
        // An empty reply makes the step 0 too, but then the loop below does not run and the client
        // just sees the connection close.
        const std::size_t piece = delivery.piece == 0 ? reply.size() : delivery.piece;
        for (std::size_t at = 0; at < reply.size(); at += piece) {
            // The pause falls between pieces, not before the first: "LOWPOWER 1" in pieces of 5
            // bytes is two writes with one pause.
            if (at > 0) std::this_thread::sleep_for(delivery.pause);
            const std::string_view part = reply.substr(at, piece);
            // With MSG_NOSIGNAL, writing to a client that has left fails with an error instead of
            // a SIGPIPE that would end the test program.
            if (::send(connectionFd_, part.data(), part.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(part.size())) {
                return;
            }
        }
    }

    testing::TempDir folder_;
    fs::path path_;
    int listenFd_;
    int connectionFd_ = -1;
    std::vector<std::string> requests_;
    // Has to remain the last member: its function uses the ones above, which must be initialised
    // before it starts.
    std::thread thread_;
};

// Runs the task on the test's main executor until it ends; its result or
// its exception.
template <class T>
T awaitOn(ManualExecutor& executor, Task<T> task) {
    const auto handle = spawn(executor, std::move(task));
    // A task still unfinished when runUntil gives up becomes an exception, so result() is asked
    // only of one that has ended.
    if (!executor.runUntil([&] { return handle.isDone(); })) throw std::runtime_error("the task did not end");
    return handle.result();
}

// What an error keeps of a reply, the ellipsis included.
constexpr std::size_t kShownCharacters = 300;

// Needed for characters of several bytes, which the repeating std::string constructor cannot take.
std::string repeated(std::string_view piece, std::size_t times) {
    std::string text;
    for (std::size_t at = 0; at < times; ++at) text += piece;
    return text;
}

// Empty means that no HelperError was thrown; exceptions of other types pass through and fail the
// test.
std::optional<HelperError> errorOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const HelperError& error) {
        return error;
    }
    return std::nullopt;
}

class HelperClientTest : public ::testing::Test {
protected:
    HelperClient client(const fs::path& path, double timeout = 5.0) { return HelperClient(executor_, path, timeout); }
    template <class T>
    T await(Task<T> task) {
        return awaitOn(executor_, std::move(task));
    }

private:
    ManualExecutor executor_;
};

TEST_F(HelperClientTest, InterpretsTheHelpersReplies) {
    struct Case {
        std::string reply;
        std::optional<std::string> result;
        std::optional<HelperError> error;
    };
    // The three letters ERR mark a refusal even without a colon, and blanks and colons are
    // stripped from both ends of the rest: "ERRONEOUS:" leaves "ONEOUS", while the inner colon of
    // the sudo message stays. When nothing is left, a standard sentence is used. An empty reply is
    // an error of its own, not an empty result.
    const Case cases[] = {
        {"OK", "OK", {}},
        {"1\n", "1", {}},
        {"  0 \n", "0", {}},
        {"ERR", {}, HelperError::command("Quorvane helper rejected the command.")},
        {"ERR: \n", {}, HelperError::command("Quorvane helper rejected the command.")},
        {"ERR: SleepDisabled missing", {}, HelperError::command("SleepDisabled missing")},
        {"ERR: sudo: a password is required\n", {}, HelperError::command("sudo: a password is required")},
        {"ERRONEOUS:", {}, HelperError::command("ONEOUS")},
        {"\xff\xfe", {}, HelperError::invalidResponse("<non-UTF-8>")},
        {"", {}, HelperError::noReply()},
    };
    for (const auto& c : cases) {
        ScriptedServer server(c.reply);
        const auto client = this->client(server.path());
        // Stays empty when exchange throws, so each row checks that exactly the expected one of
        // result and error is present.
        std::optional<std::string> result;
        const auto error = errorOf([&] { result = client.exchange("STATUS"); });
        EXPECT_EQ(result, c.result) << c.reply;
        EXPECT_EQ(error, c.error) << c.reply;
        // The comparison is exact, so the word goes out without a trailing line feed.
        EXPECT_EQ(server.received(), "STATUS");
    }
}

TEST_F(HelperClientTest, DescribesErrorsForTheUser) {
    EXPECT_STREQ(HelperError::command("Quorvane helper rejected the command.").what(),
                 "Quorvane helper rejected the command.");
    EXPECT_STREQ(HelperError::invalidResponse("yes").what(), "Unexpected helper response: yes");
    EXPECT_STREQ(HelperError::socket("socket path too long").what(), "Helper socket error: socket path too long");
    EXPECT_STREQ(HelperError::notRunning().what(),
                 "Quorvane helper is not running. Open the app to install or repair it.");
    EXPECT_STREQ(HelperError::timeout().what(), "Quorvane helper timed out.");
    EXPECT_STREQ(HelperError::noReply().what(), "Quorvane helper closed the connection without a reply.");
}

TEST_F(HelperClientTest, ReadsFlags) {
    EXPECT_TRUE(HelperClient::parseFlag(" 1\n"));
    EXPECT_FALSE(HelperClient::parseFlag("0"));
    // Blanks around a flag are accepted, but "01" is not: the text is compared, not its numeric
    // value.
    for (const char* other : {"yes", " 2\n", "", "01"}) {
        EXPECT_EQ(errorOf([&] { HelperClient::parseFlag(other); }), HelperError::invalidResponse(other));
    }


    // Two replies serve two connections, with the sleep flag asked first, so the answers 1 and 0
    // become {true, false}.
    ScriptedServer helper({"1\n", "0"});
    EXPECT_EQ(client(helper.path()).readFlags(), (HelperFlags{true, false}));
    EXPECT_EQ(helper.requests(), (std::vector<std::string>{"STATUS", "LOWPOWER_STATUS"}));
    // An odd first reply ends the job before the second question.
    ScriptedServer odd(std::vector<std::optional<std::string>>{"yes"});
    const auto error = errorOf([&] { client(odd.path()).readFlags(); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "Unexpected helper response: yes");
    EXPECT_EQ(odd.requests(), std::vector<std::string>{"STATUS"});
}

// Each single reading sends its own word and reads the reply as a flag.
TEST_F(HelperClientTest, ReadsEachFlagOnItsOwn) {
    struct Reading {
        const char* word;
        // A member pointer lets both readings run through the same table of replies.
        Task<bool> (HelperClient::*read)();
    };
    const Reading readings[] = {{"STATUS", &HelperClient::sleepDisabled},
                                {"LOWPOWER_STATUS", &HelperClient::lowPowerMode}};
    struct Case {
        std::string reply;
        std::optional<bool> flag;
        std::optional<HelperError> error;
    };
    const Case cases[] = {
        {"1\n", true, {}},
        {"0", false, {}},
        {"yes", {}, HelperError::invalidResponse("yes")},
        {"ERR: lowpowermode missing", {}, HelperError::command("lowpowermode missing")},
    };
    for (const Reading& reading : readings) {
        for (const Case& c : cases) {
            // A new server for each pair, because a single reply serves a single connection.
            ScriptedServer helper(c.reply);
            auto client = this->client(helper.path());
            std::optional<bool> flag;
            // The inner parentheses are required: a call binds tighter than the member pointer
            // operator.
            const auto error = errorOf([&] { flag = await((client.*reading.read)()); });
            EXPECT_EQ(flag, c.flag) << reading.word << " " << c.reply;
            EXPECT_EQ(error, c.error) << reading.word << " " << c.reply;
            EXPECT_EQ(helper.received(), reading.word);
        }
    }
}

// Pieces add up to the whole, up to 4 KiB; of a longer reply no more is
// read (its writer is not waited for), and what came is refused.
TEST_F(HelperClientTest, TakesPiecemealRepliesWholeAndCutsLongOnes) {
    using std::chrono::milliseconds;
    struct Case {
        const char* label;
        std::string reply;
        Delivery delivery;
        std::optional<HelperError> error;
    };
    // The last row would take over 12 seconds to send, being 128 pieces with 100 ms between them.
    // It can meet the 2-second bound below only if the client stops reading early. The 4,096 and
    // 4,097 byte rows mark the exact limit.
    const std::vector<Case> cases{
        {"4 096 bytes in one write", std::string(4096, 'a'), {}, {}},
        {"290 one-byte writes", std::string(290, 'b'), {1, milliseconds(0)}, {}},
        {"3 000 bytes in 7-byte pieces", std::string(3'000, 'c'), {7, milliseconds(0)}, {}},
        {"3-byte pieces apart", "ERR: sudo: a password is required\n", {3, milliseconds(20)},
         HelperError::command("sudo: a password is required")},
        {"halves 200 ms apart", "LOWPOWER 1", {5, milliseconds(200)}, {}},
        {"one byte past 4 KiB", std::string(4097, 'x'), {}, HelperError::invalidResponse(std::string(4096, 'x'))},
        {"a mebibyte in pieces, slowly", std::string(1 << 20, 'y'), {8192, milliseconds(100)},
         HelperError::invalidResponse(std::string(4096, 'y'))},
    };
    for (const Case& c : cases) {
        ScriptedServer helper(c.reply, c.delivery);
        std::optional<std::string> result;
        const auto started = SteadyClock::now();
        const auto error = errorOf([&] { result = client(helper.path(), 2.0).exchange("STATUS"); });
        EXPECT_EQ(error, c.error) << c.label;
        EXPECT_LT(SteadyClock::now() - started, std::chrono::seconds(2)) << c.label;
        if (!c.error) {
            // A successful exchange returns the reply without its surrounding blanks, so the
            // expectation is trimmed the same way.
            EXPECT_EQ(result, trimWhitespaceAndNewlines(c.reply)) << c.label;
        }
    }
}

// Whatever a reply holds, its text is one line of at most a few hundred
// characters, and every byte of it shows: a NUL does not end it early.
TEST_F(HelperClientTest, ShowsAnyReplyAsAShortTextWithEveryCharacter) {
    // The limit counts characters, not bytes: 299 letters and the ellipsis make 300, although the
    // ellipsis takes three bytes.
    const std::string shownX = std::string(kShownCharacters - 1, 'x') + "…";
    struct Case {
        const char* label;
        std::string reply;
        std::string text;
    };
    // Texts with a NUL need an explicit length, as the constructor would otherwise stop there; 19
    // is 9 bytes before it, the NUL, and 9 after. In the last row the 5-byte prefix leaves 4,091
    // of the 4,096 bytes for two-byte characters, an odd number, so the cut falls inside one. The
    // text must still come out as whole characters.
    const std::vector<Case> cases{
        {"ERR with a mebibyte", "ERR: " + std::string(1 << 20, 'x'), shownX},
        {"a mebibyte of something else", std::string(1 << 20, 'x'), "Unexpected helper response: " + shownX},
        {"ERR with a NUL", std::string("ERR: sudo\0: refused", 19), "sudo\\x00: refused"},
        {"ERR with a line break", "ERR: first\nsecond", "first\nsecond"},
        {"ERR of two-byte characters, cut inside one", "ERR: " + repeated("\u00E9", 3000),
         repeated("\u00E9", kShownCharacters - 1) + "…"},
    };
    for (const Case& c : cases) {
        ScriptedServer helper(c.reply);
        const auto error = errorOf([&] { client(helper.path(), 2.0).exchange("DISABLE"); });
        ASSERT_TRUE(error) << c.label;
        EXPECT_EQ(std::string(error->what()), c.text) << c.label;
    }

    // A flag with a NUL behind it is no flag, and says so.
    ScriptedServer nul(std::string("0\0garbage", 9));
    const auto error = errorOf([&] { await(client(nul.path()).sleepDisabled()); });
    ASSERT_TRUE(error);
    EXPECT_STREQ(error->what(), "Unexpected helper response: 0\\x00garbage");
}

TEST_F(HelperClientTest, ReportsAHelperThatIsNotRunning) {
    testing::TempDir folder;
    EXPECT_EQ(errorOf([&] { client(folder / "missing.sock").exchange("STATUS"); }), HelperError::notRunning());

    // A socket file left behind by a helper that is gone.
    ::close(listenOn(folder / "stale.sock"));
    // Closing the descriptor does not remove the socket file, so this connection is refused rather
    // than the path being missing; both are reported alike.
    EXPECT_EQ(errorOf([&] { client(folder / "stale.sock").exchange("STATUS"); }), HelperError::notRunning());
}

TEST_F(HelperClientTest, RefusesSocketPathsLongerThanTheAddress) {
    testing::TempDir folder;
    const std::string prefix = folder.path().string() + "/";
    // Fills the path up to exactly 104 bytes, which is one too many. The subtraction assumes a
    // temporary folder whose path is shorter than that, since the unsigned result would otherwise
    // wrap round.
    const std::string tooLong = prefix + std::string(104 - prefix.size(), 's');
    EXPECT_EQ(errorOf([&] { client(tooLong).exchange("STATUS"); }), HelperError::socket("socket path too long"));
    const std::string longest = prefix + std::string(103 - prefix.size(), 's');
    // With 103 bytes the error is about the absent helper, which shows that the length was
    // accepted and a connection was tried.
    EXPECT_EQ(errorOf([&] { client(longest).exchange("STATUS"); }), HelperError::notRunning());
}

TEST_F(HelperClientTest, TimesOutWhenTheHelperNeverAnswers) {
    ScriptedServer silent(std::nullopt);
    const auto started = SteadyClock::now();
    EXPECT_EQ(errorOf([&] { client(silent.path(), 0.5).exchange("STATUS"); }), HelperError::timeout());
    const auto waited = SteadyClock::now() - started;
    // The lower bound shows that the client really waited, with 50 ms of slack for timing; the
    // upper one shows that the given 0.5 seconds were used and not the fixture's default of 5.
    EXPECT_GE(waited, std::chrono::milliseconds(450));
    EXPECT_LT(waited, std::chrono::seconds(3));
}

TEST_F(HelperClientTest, RefusesAServerOfAnotherAccount) {
    if (::geteuid() != 0) GTEST_SKIP() << "serving as another account needs root";
    testing::TempDir folder;
    // The other account must be able to create its socket in this folder.
    fs::permissions(folder.path(), fs::perms::all);
    const fs::path path = folder / "helper.sock";
    const testing::ForeignAccountServer server(path, "1");
    // Without a listening server the client would report a missing helper and the check below
    // would fail for an unrelated reason.
    ASSERT_TRUE(server.listening());
    // The reply "1" would be valid, so the refusal rests on who serves the socket and not on what
    // it says.
    EXPECT_EQ(errorOf([&] { client(path, 5.0).exchange("STATUS"); }),
              HelperError::socket("helper socket is served by another user"));
}

class HelperClientWithDaemon : public testing::PlatformFixture {
protected:
    ManualExecutor executor;
};

TEST_F(HelperClientWithDaemon, TalksToTheRealHelper) {
    const fs::path path = root().parent_path() / "helper.sock";
    testing::ChildGroup daemon({QVN_BUILD_BIN_DIR "/qvn-helper", "--socket", path.string()});
    HelperClient client(executor, path, 10.0);
    // The program needs a moment to open its socket; until then each attempt fails with an error
    // that counts as "not yet".
    ASSERT_TRUE(testing::waitUntil([&] { return !errorOf([&] { client.exchange("STATUS"); }); }));

    // No sudo rule exists at this point, so the refusal from sudo travels back through the helper
    // as a command error.
    EXPECT_EQ(errorOf([&] { awaitOn(executor, client.send("DISABLE")); }),
              HelperError::command("sudo: a password is required"));
    // The rule names the account running the test and permits pmset alone. The helper is not
    // restarted, so the next command has to succeed under the new rule.
    writeRootFile("etc/sudoers.d/quorvane-app-native-pmset",
                  std::string(::getpwuid(::getuid())->pw_name) + " ALL=(ALL) NOPASSWD: /usr/bin/pmset\n");
    EXPECT_EQ(awaitOn(executor, client.send("DISABLE")), "OK");
    // DISABLE turned the sleep flag on and left low power mode off.
    EXPECT_EQ(client.readFlags(), (HelperFlags{true, false}));
    // Command words are case-sensitive: "STATUS" was answered above, while "status" is refused.
    EXPECT_EQ(errorOf([&] { awaitOn(executor, client.send("status")); }),
              HelperError::command("Quorvane helper rejected the command."));
}

} // namespace
} // namespace qvn
