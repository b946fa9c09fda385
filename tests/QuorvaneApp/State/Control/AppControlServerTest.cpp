#include "QuorvaneApp/State/Control/AppControlServer.hpp"

#include "support/ControlSocketClient.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/Async/Sleep.hpp"
#include "QVNCore/KeepAwake/HelperProtocol.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Support/Text.hpp"
#include "platform/Descriptors.hpp"
#include "platform/Posix.hpp"
#include "support/ProcessWait.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::size_t kLimit = 1024 * 1024;

AppControlServerLimits shortLimits() {
    AppControlServerLimits limits;
    limits.requestTimeLimit = 300ms;
    limits.handlerWait = 300ms;
    // Requests that are answered whenever their handler ends must not need
    // one.
    limits.workers = 1;
    return limits;
}

class AppControlServerTest : public ::testing::Test {
protected:
    std::string socketPath() const { return (dir / "control.sock").string(); }

    std::unique_ptr<AppControlServer> makeServer(const std::string& path,
                                                 AppControlServer::Accept accept = UnixSocketServer::systemAccept) {
        return std::make_unique<AppControlServer>(
            path, executor, [this](std::string request) { return respond(std::move(request)); },
            [this](const std::string& request) { return overdue(request); }, shortLimits(), std::move(accept));
    }

    // One exchange from a client thread while this thread runs the executor.
    std::optional<std::string> exchange(const std::string& bytes, bool halfClose = false,
                                        const std::string& path = {}) {
        std::atomic<bool> done{false};
        std::optional<std::string> reply;
        std::thread client([&] {
            reply = testing::controlExchange(path.empty() ? socketPath() : path, bytes, halfClose);
            done = true;
        });
        executor.runUntil([&] { return done.load(); }, 30s);
        client.join();
        return reply;
    }

    std::vector<std::string> requests() {
        const std::lock_guard lock(mutex);
        return received;
    }

    std::vector<std::string> overdueAsked() {
        const std::lock_guard lock(mutex);
        return late;
    }

    testing::TempDir dir;
    ManualExecutor executor;

private:
    // "empty" gets no bytes, "slow" and "patient" answer after an hour of
    // virtual time; long lines are answered with their size.
    Task<std::string> respond(std::string request) {
        {
            const std::lock_guard lock(mutex);
            received.push_back(request.size() > 64 ? decimalText(static_cast<std::int64_t>(request.size())) : request);
        }
        if (request == "empty") co_return "";
        if (request == "slow" || request == "patient") co_await sleepFor(executor, std::chrono::hours(1));
        if (request.size() > 64) co_return "got " + decimalText(static_cast<std::int64_t>(request.size()));
        co_return "got:" + request;
    }

    // "patient" is waited for as long as it takes; anything else is
    // answered in its handler's place.
    std::optional<std::string> overdue(const std::string& request) {
        const std::lock_guard lock(mutex);
        late.push_back(request);
        if (request == "patient") return std::nullopt;
        return "still running:" + request;
    }

    std::mutex mutex;
    std::vector<std::string> received;
    std::vector<std::string> late;
};

struct FramingCase {
    const char* name;
    std::string bytes;
    bool halfClose;
    std::vector<std::string> handled;
    std::string reply;
};

TEST_F(AppControlServerTest, FramesOneRequestLineAndOneReplyLinePerConnection) {
    const std::vector<FramingCase> cases = {
        {"two lines in one write", "first\nsecond\n", false, {"first"}, "got:first\n"},
        {"a lone newline", "\n", false, {""}, "got:\n"},
        {"CRLF keeps the carriage return", "line\r\n", false, {"line\r"}, "got:line\r\n"},
        {"half-close after the newline", "half\n", true, {"half"}, "got:half\n"},
        {"half-close without a newline", "half", true, {}, ""},
        {"silence until the read time-out", "", false, {}, ""},
        {"an empty reply", "empty\n", false, {"empty"}, ""},
        {"just under the size limit", std::string(kLimit - 1, 'a') + "\n", false, {"1048575"}, "got 1048575\n"},
        // Reads may come short, so the newline follows a full read past the
        // limit: whatever the read sizes, the limit was reached without it.
        {"past the size limit without a newline", std::string(kLimit + 4096, 'a') + "\n", false, {}, ""},
    };
    auto server = makeServer(socketPath());
    ASSERT_TRUE(server->start());
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const auto before = requests().size();
        EXPECT_EQ(exchange(test.bytes, test.halfClose), test.reply);
        const auto after = requests();
        EXPECT_EQ(std::vector<std::string>(after.begin() + static_cast<std::ptrdiff_t>(before), after.end()),
                  test.handled);
    }
}

// Past the wait a request is answered in its handler's place (whose late
// result is dropped), or, told so before its handler starts, waited for
// until its handler ends without holding a worker: either way one whole
// reply line.
TEST_F(AppControlServerTest, AnswersEveryRequestThatOutrunsTheWait) {
    auto server = makeServer(socketPath());
    ASSERT_TRUE(server->start());
    EXPECT_EQ(exchange("slow\n"), "still running:slow\n");
    executor.advance(std::chrono::hours(2));
    EXPECT_EQ(exchange("next\n"), "got:next\n");

    constexpr int kPatient = 3;
    std::atomic<int> done{0};
    std::vector<std::optional<std::string>> replies(kPatient);
    std::vector<std::thread> clients;
    for (auto& reply : replies) {
        clients.emplace_back([&] {
            reply = testing::controlExchange(socketPath(), "patient\n", false);
            ++done;
        });
    }
    const auto handling = [&] {
        const auto received = requests();
        return std::count(received.begin(), received.end(), "patient") == kPatient;
    };
    EXPECT_TRUE(executor.runUntil(handling, 30s));
    EXPECT_EQ(exchange("beside\n"), "got:beside\n") << "the one worker is taken";
    EXPECT_EQ(done.load(), 0);
    executor.advance(std::chrono::hours(2));
    EXPECT_TRUE(executor.runUntil([&] { return done.load() == kPatient; }, 30s));
    for (auto& client : clients) client.join();
    for (const auto& reply : replies) EXPECT_EQ(reply, "got:patient\n");
    EXPECT_EQ(overdueAsked(), (std::vector<std::string>{"slow", "next", "patient", "patient", "patient", "beside"}));
}

TEST_F(AppControlServerTest, ServesPathsOf103BytesAndRefusesLongerOnes) {
    const auto pathOfLength = [&](std::size_t length) {
        const std::string folder = dir.path().string() + "/";
        return folder + std::string(length - folder.size(), 's');
    };
    auto refused = makeServer(pathOfLength(104));
    EXPECT_FALSE(refused->start());
    EXPECT_FALSE(fs::exists(pathOfLength(104)));

    auto served = makeServer(pathOfLength(103));
    ASSERT_TRUE(served->start());
    EXPECT_EQ(exchange("hi\n", false, pathOfLength(103)), "got:hi\n");
}

TEST_F(AppControlServerTest, ServesPrivatelyAndIsGoneAfterStop) {
    auto server = makeServer(socketPath());
    ASSERT_TRUE(server->start());
    struct stat status{};
    ASSERT_EQ(::stat(socketPath().c_str(), &status), 0);
    EXPECT_TRUE(S_ISSOCK(status.st_mode));
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_EQ(exchange("hi\n"), "got:hi\n");

    server->stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath())));
    EXPECT_EQ(exchange("hi\n"), std::nullopt);
}

// A user's file at the path is neither replaced at start nor removed at
// quit; the reason names what is there.
TEST_F(AppControlServerTest, LeavesAFileAtItsPathAloneAndSaysWhy) {
    std::ofstream(socketPath()) << "a user's notes";
    auto server = makeServer(socketPath());
    const auto started = server->start();
    ASSERT_FALSE(started);
    EXPECT_EQ(started.failure, "it is a regular file, not a socket");
    server->stop();
    std::string kept;
    std::getline(std::ifstream(socketPath()), kept);
    EXPECT_EQ(kept, "a user's notes");
}

TEST_F(AppControlServerTest, StopRemovesOnlyWhatBelongsToIt) {
    // A socket file nobody listens on, as a crashed run leaves it.
    const auto leaveStaleSocket = [&] {
        const auto address = unixSocketAddress(socketPath());
        const platform::FileDescriptor fd(::socket(AF_UNIX, SOCK_STREAM, 0));
        ASSERT_EQ(::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length), 0);
    };
    leaveStaleSocket();
    makeServer(socketPath()).reset();
    EXPECT_TRUE(fs::exists(fs::symlink_status(socketPath()))) << "going away is not a quit";
    makeServer(socketPath())->stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath())));

    // A socket another server still serves is that one's: a second server
    // neither takes it at start nor removes it when it stops.
    auto first = makeServer(socketPath());
    auto second = makeServer(socketPath());
    ASSERT_TRUE(first->start());
    const auto refused = second->start();
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.failure, "a running process serves it");
    second->stop();
    ASSERT_TRUE(fs::exists(fs::symlink_status(socketPath())));
    EXPECT_EQ(exchange("still\n"), "got:still\n");
    first->stop();
    EXPECT_FALSE(fs::exists(fs::symlink_status(socketPath())));
}

TEST_F(AppControlServerTest, KeepsAcceptingAfterPassingAcceptFailures) {
    for (const int error : {EINTR, ECONNABORTED, EMFILE, ENFILE, ENOBUFS, ENOMEM, EPROTO}) {
        SCOPED_TRACE(std::strerror(error));
        auto failOnce = std::make_shared<std::atomic<bool>>(true);
        auto server = makeServer(socketPath(), [failOnce, error](int fd) {
            if (failOnce->exchange(false)) {
                errno = error;
                return -1;
            }
            return UnixSocketServer::systemAccept(fd);
        });
        ASSERT_TRUE(server->start());
        EXPECT_EQ(exchange("again\n"), "got:again\n");
        EXPECT_FALSE(failOnce->load());
    }
}

// One line for an outage however long it lasts, and serving resumes.
TEST_F(AppControlServerTest, SaysOnceThatAcceptingPausesAndResumes) {
    const RecordingLogSink logged;
    auto failures = std::make_shared<std::atomic<int>>(5);
    auto server = makeServer(socketPath(), [failures](int fd) {
        if (failures->fetch_sub(1) > 0) {
            errno = EMFILE;
            return -1;
        }
        return UnixSocketServer::systemAccept(fd);
    });
    ASSERT_TRUE(server->start());
    EXPECT_EQ(exchange("again\n"), "got:again\n");
    EXPECT_EQ(logged.text(), "[QVN] control API: accept failed, pausing: " + platform::errorText(EMFILE) + "\n");
}

// The child uses only calls that are safe after fork in a threaded process.
// Exit 0: the connection ended with nothing written to it.
pid_t connectAsNobody(const std::string& path) {
    const auto address = unixSocketAddress(path);
    const pid_t child = ::fork();
    if (child != 0) return child;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::setgid(65534) != 0 || ::setuid(65534) != 0 ||
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0) {
        ::_exit(1);
    }
    // The server may have closed already: the send then fails, quietly.
    const char request[] = "from another account\n";
    [[maybe_unused]] const auto sent = ::send(fd, request, sizeof request - 1, MSG_NOSIGNAL);
    char buffer[64];
    const auto count = ::read(fd, buffer, sizeof buffer);
    ::_exit(count == 0 || (count < 0 && errno == ECONNRESET) ? 0 : 2);
}

TEST_F(AppControlServerTest, ClosesAnotherAccountsConnectionUnreadAndUnanswered) {
    if (::geteuid() != 0) GTEST_SKIP() << "connecting as another account needs root";
    auto server = makeServer(socketPath());
    ASSERT_TRUE(server->start());
    // Opened up on purpose, so that only the server's own check stands in
    // the way.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(socketPath(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                      fs::perms::group_write | fs::perms::others_read | fs::perms::others_write);

    const pid_t child = connectAsNobody(socketPath());
    ASSERT_GT(child, 0);
    std::optional<platform::ExitStatus> ended;
    executor.runUntil([&] { return (ended = platform::exitIfEnded(child)).has_value(); }, 30s);
    EXPECT_EQ(ended, (platform::ExitStatus{true, 0, 0}));
    EXPECT_TRUE(requests().empty());
    EXPECT_EQ(exchange("own\n"), "got:own\n");
}

} // namespace
} // namespace qvn
