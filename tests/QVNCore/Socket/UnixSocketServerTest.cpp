#include "QVNCore/Socket/UnixSocketServer.hpp"

#include "QVNCore/Socket/SocketPeer.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "platform/Descriptors.hpp"
#include "support/ControlSocketClient.hpp"
#include "support/ProcessWait.hpp"
#include "support/TempDir.hpp"
#include "support/TrickleCrowd.hpp"
#include "support/UnreadCrowd.hpp"

#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <future>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using platform::FileDescriptor;
using testing::connectTo;

// One line in, written whole by the clients below.
SocketFraming lineFraming() {
    SocketFraming framing;
    framing.request = [](std::string_view arrived, std::size_t) -> std::optional<std::string> {
        if (!arrived.ends_with('\n')) return std::nullopt;
        arrived.remove_suffix(1);
        return std::string(arrived);
    };
    framing.requestAtEnd = [](std::string_view) { return std::optional<std::string>(); };
    return framing;
}

std::optional<std::string> ask(const std::string& path, std::string_view line) {
    const FileDescriptor fd = connectTo(path);
    if (!fd.isOpen() || platform::writeAll(fd.get(), line) != 0) return std::nullopt;
    std::string reply;
    if (platform::readToEnd(fd.get(), reply) != 0) return std::nullopt;
    return reply;
}

// The peer has closed its end (POLLRDHUP), whatever it left unread.
bool peerClosed(int fd) {
    pollfd watched{fd, POLLRDHUP, 0};
    return ::poll(&watched, 1, 0) == 1 && (watched.revents & (POLLRDHUP | POLLHUP)) != 0;
}

class UnixSocketServerTest : public ::testing::Test {
protected:
    std::string path() const { return (dir / "test.sock").string(); }

    std::unique_ptr<UnixSocketServer> makeServer(UnixSocketServer::Handler handler = echo,
                                                 UnixSocketServerOptions options = {}) {
        return std::make_unique<UnixSocketServer>(path(), lineFraming(), std::move(handler), std::move(options));
    }

    static std::string echo(std::string request) { return "got:" + request; }

    testing::TempDir dir;
};

TEST(SocketPeer, EachSideTrustsItsOwnAccountAndOnlyClientsTrustRoot) {
    const struct {
        uid_t peer;
        TrustedPeers trusted;
        bool expected;
    } cases[] = {
        {1000, TrustedPeers::ownAccount, true},          {1000, TrustedPeers::ownAccountOrRoot, true},
        {0, TrustedPeers::ownAccount, false},            {0, TrustedPeers::ownAccountOrRoot, true},
        {65534, TrustedPeers::ownAccount, false},        {65534, TrustedPeers::ownAccountOrRoot, false},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(isTrustedAccount(test.peer, 1000, test.trusted), test.expected)
            << test.peer << (test.trusted == TrustedPeers::ownAccount ? " to a server" : " to a client");
    }
    EXPECT_TRUE(isTrustedAccount(0, 0, TrustedPeers::ownAccount)) << "root's own server serves root";
}

TEST_F(UnixSocketServerTest, ReplacesOnlyWhatARunLeavesBehindAtItsPath) {
    FileDescriptor otherServer;
    const auto bindSocket = [&](FileDescriptor& fd) {
        const auto address = unixSocketAddress(path());
        fd = FileDescriptor(::socket(AF_UNIX, SOCK_STREAM, 0));
        ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length);
    };
    const struct {
        const char* name;
        std::function<void()> prepare;
        std::optional<std::string> refusal;
    } cases[] = {
        {"nothing", [] {}, std::nullopt},
        {"a regular file", [&] { std::ofstream(path()) << "notes"; }, "it is a regular file, not a socket"},
        {"a folder", [&] { fs::create_directory(path()); }, "it is a folder, not a socket"},
        {"a link to a file", [&] { std::ofstream(path() + ".target") << "notes"; fs::create_symlink(path() + ".target", path()); },
         "it is a symbolic link, not a socket"},
        {"a link to nothing", [&] { fs::create_symlink(dir / "missing", path()); }, std::nullopt},
        {"a stale socket",
         [&] {
             FileDescriptor ended;
             bindSocket(ended);
         },
         std::nullopt},
        // Another instance still serves it: a server that keeps such a
        // socket leaves that one reachable.
        {"a socket a live process serves",
         [&] {
             bindSocket(otherServer);
             ::listen(otherServer.get(), 1);
         },
         "a running process serves it"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test.prepare();
        const auto before = fs::symlink_status(path()).type();
        UnixSocketServerOptions keeping;
        keeping.servedSocket = ServedSocket::keep;
        auto server = makeServer(echo, keeping);
        const auto failure = server->start();
        if (test.refusal) {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->kind, SocketStartFailure::Kind::occupied);
            EXPECT_EQ(failure->reason, *test.refusal);
            server->stop();
            EXPECT_EQ(fs::symlink_status(path()).type(), before) << "left as it was";
        } else {
            ASSERT_FALSE(failure) << failure->reason;
            EXPECT_EQ(ask(path(), "hi\n"), "got:hi");
            EXPECT_EQ(fs::status(path()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
            server->stop();
            EXPECT_FALSE(fs::exists(fs::symlink_status(path())));
        }
        fs::remove_all(path());
        fs::remove(path() + ".target");
    }
}

TEST_F(UnixSocketServerTest, ClosesAClientThatDoesNotTakeItsReplyAfterTheSendTimeout) {
    const std::string large(8 * 1024 * 1024, 'x');
    UnixSocketServerOptions options;
    options.sendTimeout = 300ms;
    auto server = makeServer([&](std::string request) { return request == "give" ? large : echo(request); }, options);
    ASSERT_FALSE(server->start());
    const FileDescriptor client = connectTo(path());
    ASSERT_EQ(platform::writeAll(client.get(), "give\n"), 0);
    ASSERT_TRUE(testing::waitUntil([&] { return peerClosed(client.get()); }, 30s));
    std::string taken;
    platform::readToEnd(client.get(), taken);
    EXPECT_LT(taken.size(), large.size());
    EXPECT_EQ(ask(path(), "next\n"), "got:next");
}

// Thousands of silent clients and twenty that never read cost no worker: a
// new request is answered long before any of their time-outs.
TEST_F(UnixSocketServerTest, IdleAndSlowClientsDoNotDelayANewRequest) {
    rlimit files{};
    ::getrlimit(RLIMIT_NOFILE, &files);
    const rlimit raised{files.rlim_max, files.rlim_max};
    ::setrlimit(RLIMIT_NOFILE, &raised);
    const std::size_t idleCount = std::min<rlim_t>(2000, (files.rlim_max - 200) / 2);
    UnixSocketServerOptions options;
    options.requestTimeLimit = std::chrono::hours(1);
    options.waitingConnections = idleCount;
    options.sendTimeout = std::chrono::hours(1);
    options.workers = 2;
    const std::string large(1024 * 1024, 'x');
    auto server = makeServer([&](std::string request) { return request == "large" ? large : echo(request); }, options);
    ASSERT_FALSE(server->start());

    std::vector<FileDescriptor> idle;
    for (std::size_t at = 0; at < idleCount; ++at) idle.push_back(connectTo(path()));
    std::vector<FileDescriptor> neverReading;
    for (int at = 0; at < 20; ++at) {
        neverReading.push_back(connectTo(path()));
        ASSERT_EQ(platform::writeAll(neverReading.back().get(), "large\n"), 0);
    }
    auto reply = std::async(std::launch::async, [&] { return ask(path(), "status\n"); });
    ASSERT_EQ(reply.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(reply.get(), "got:status");
    ::setrlimit(RLIMIT_NOFILE, &files);
}

// A byte every 20 ms does not keep a request open past its time limit.
TEST_F(UnixSocketServerTest, ARequestThatTricklesInEndsAtItsTimeLimit) {
    UnixSocketServerOptions options;
    options.requestTimeLimit = 500ms;
    auto server = makeServer(echo, options);
    ASSERT_FALSE(server->start());
    const FileDescriptor client = connectTo(path());
    const auto started = std::chrono::steady_clock::now();
    bool sending = true;
    while (sending && !peerClosed(client.get()) && std::chrono::steady_clock::now() - started < 20s) {
        sending = ::send(client.get(), "x", 1, MSG_NOSIGNAL) == 1;
        std::this_thread::sleep_for(20ms);
    }
    const auto lasted = std::chrono::steady_clock::now() - started;
    EXPECT_GE(lasted, 450ms);
    EXPECT_LT(lasted, 20s) << "the trickle kept the request open";
    EXPECT_EQ(ask(path(), "next\n"), "got:next");
}

// Connections still sending their request beyond their share give way once
// past the grace, oldest first: the newest stay, and a client that sends its
// request at once is served whatever came before it.
TEST_F(UnixSocketServerTest, DropsTheOldestOfTooManyWaitingConnections) {
    UnixSocketServerOptions options;
    options.waitingConnections = 8;
    options.admissionGrace = 50ms;
    options.requestTimeLimit = std::chrono::hours(1);
    auto server = makeServer(echo, options);
    ASSERT_FALSE(server->start());
    std::vector<FileDescriptor> idle;
    for (int at = 0; at < 50; ++at) idle.push_back(connectTo(path()));
    EXPECT_EQ(ask(path(), "fresh\n"), "got:fresh");
    const auto open = [&] {
        std::vector<bool> kept;
        for (const FileDescriptor& fd : idle) kept.push_back(!peerClosed(fd.get()));
        return kept;
    };
    std::vector<bool> expected(50, false);
    std::fill(expected.end() - 8, expected.end(), true);
    EXPECT_TRUE(testing::waitUntil([&] { return open() == expected; }, 10s));
    ASSERT_EQ(platform::writeAll(idle.back().get(), "late\n"), 0);
    std::string reply;
    ASSERT_EQ(platform::readToEnd(idle.back().get(), reply), 0);
    EXPECT_EQ(reply, "got:late");
}

// Fifty clients that each connect, send their request at once and read the
// reply, as fast as they can: with room for four waiting connections, the
// others wait in the backlog and none is dropped.
TEST_F(UnixSocketServerTest, ABurstOfClientsThatSendAtOnceIsServedInFull) {
    UnixSocketServerOptions options;
    options.waitingConnections = 4;
    auto server = makeServer(echo, options);
    ASSERT_FALSE(server->start());
    const auto exchange = [&] {
        const FileDescriptor fd = connectTo(path());
        std::string reply;
        return fd.isOpen() && ::send(fd.get(), "status\n", 7, MSG_NOSIGNAL) == 7 &&
               platform::readToEnd(fd.get(), reply) == 0 && reply == "got:status";
    };
    std::atomic<int> served = 0;
    std::atomic<int> lost = 0;
    const auto end = std::chrono::steady_clock::now() + 2s;
    std::vector<std::thread> clients;
    for (int at = 0; at < 50; ++at) {
        clients.emplace_back([&] {
            while (std::chrono::steady_clock::now() < end) ++(exchange() ? served : lost);
        });
    }
    for (std::thread& client : clients) client.join();
    EXPECT_EQ(lost.load(), 0) << served.load() << " served";
    EXPECT_GE(served.load(), 50);
}

// A request that arrived on a connection taken earlier goes to work before
// one on a connection taken after it arrived: the server is held up between
// two accepts (as a stopped or busy process is), and meanwhile the first
// client sends, then the second connects and sends.
TEST_F(UnixSocketServerTest, RequestsGoToWorkInTheOrderTheyArrived) {
    std::promise<void> betweenAccepts;
    std::promise<void> goOn;
    UnixSocketServerOptions options;
    options.workers = 1;
    options.accept = [&, calls = 0, resumed = goOn.get_future().share()](int listenFd) mutable {
        if (++calls == 2) {
            betweenAccepts.set_value();
            resumed.wait();
        }
        return UnixSocketServer::systemAccept(listenFd);
    };
    std::mutex mutex;
    std::vector<std::string> worked;
    auto server = makeServer(
        [&](std::string request) {
            const std::lock_guard lock(mutex);
            worked.push_back(request);
            return request;
        },
        options);
    ASSERT_FALSE(server->start());

    const FileDescriptor first = connectTo(path());
    ASSERT_EQ(betweenAccepts.get_future().wait_for(testing::kHangLimit), std::future_status::ready);
    ASSERT_EQ(platform::writeAll(first.get(), "first\n"), 0);
    const FileDescriptor second = connectTo(path());
    ASSERT_EQ(platform::writeAll(second.get(), "second\n"), 0);
    goOn.set_value();

    for (const int fd : {first.get(), second.get()}) {
        std::string reply;
        EXPECT_EQ(platform::readToEnd(fd, reply), 0);
    }
    const std::lock_guard lock(mutex);
    EXPECT_EQ(worked, (std::vector<std::string>{"first", "second"}));
}

// While the one place at work is taken, a long request and then a short one
// of the same process are held back: they go to work in the order they came,
// as the helper needs for a DISABLE followed by an ENABLE, not shortest first.
TEST_F(UnixSocketServerTest, RequestsHeldBackGoToWorkInTheOrderTheyCame) {
    std::promise<void> atWork;
    std::promise<void> goOn;
    UnixSocketServerOptions options;
    options.workers = 1;
    options.openRequests = 1;
    std::mutex mutex;
    std::vector<std::string> worked;
    auto server = makeServer(
        [&, resumed = goOn.get_future().share()](std::string request) {
            if (request == "first") {
                atWork.set_value();
                resumed.wait();
            }
            const std::lock_guard lock(mutex);
            worked.push_back(request);
            return request;
        },
        options);
    ASSERT_FALSE(server->start());

    auto first = std::async(std::launch::async, [&] { return ask(path(), "first\n"); });
    ASSERT_EQ(atWork.get_future().wait_for(testing::kHangLimit), std::future_status::ready);
    const std::string longer = "a longer request " + std::string(1000, 'x');
    const FileDescriptor earlier = connectTo(path());
    ASSERT_EQ(platform::writeAll(earlier.get(), longer + "\n"), 0);
    const FileDescriptor later = connectTo(path());
    ASSERT_EQ(platform::writeAll(later.get(), "short\n"), 0);
    goOn.set_value();

    EXPECT_EQ(first.get(), "first");
    for (const int fd : {earlier.get(), later.get()}) {
        std::string reply;
        EXPECT_EQ(platform::readToEnd(fd, reply), 0);
    }
    const std::lock_guard lock(mutex);
    EXPECT_EQ(worked, (std::vector<std::string>{"first", longer, "short"}));
}

// This process at a soft limit of open files a little above what it holds,
// for the length of a test: the server's bound is a few dozen connections.
class FewFilesLeft {
public:
    explicit FewFilesLeft(rlim_t more) {
        ::getrlimit(RLIMIT_NOFILE, &saved_);
        const rlimit few{std::min<rlim_t>(openDescriptors() + more, saved_.rlim_cur), saved_.rlim_max};
        ::setrlimit(RLIMIT_NOFILE, &few);
    }
    ~FewFilesLeft() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
    FewFilesLeft(const FewFilesLeft&) = delete;
    FewFilesLeft& operator=(const FewFilesLeft&) = delete;

private:
    static rlim_t openDescriptors() {
        const fs::directory_iterator entries("/proc/self/fd");
        return static_cast<rlim_t>(std::distance(begin(entries), end(entries)));
    }

    rlimit saved_{};
};

// Two thousand clients in another process that connect and send nothing,
// while the server may hold a few dozen connections and spares an idle one
// for an hour: at its bound the oldest idle connection gives way at once to
// each new one, so the crowd drains from the backlog and a request behind it
// is answered.
TEST_F(UnixSocketServerTest, ARequestBehindThousandsOfIdleClientsIsAnsweredAtASmallLimit) {
    UnixSocketServerOptions options;
    options.admissionGrace = std::chrono::hours(1);
    options.requestTimeLimit = std::chrono::hours(1);
    auto server = makeServer(echo, options);
    ASSERT_FALSE(server->start());
    const FewFilesLeft few(120);
    testing::TrickleCrowd crowd(path(), 2000, 100ms, 120s, testing::TrickleCrowd::Sends::nothing);
    ASSERT_TRUE(crowd.started());
    ASSERT_TRUE(testing::waitUntil([&] { return crowd.rounds() >= 1; }, 60s)) << "the crowd did not get going";
    EXPECT_TRUE(testing::waitUntil([&] { return crowd.open() < 120; }, 60s))
        << crowd.open() << " idle clients held or waiting to be accepted";

    auto reply = std::async(std::launch::async, [&] { return ask(path(), "fresh\n"); });
    ASSERT_EQ(reply.wait_for(30s), std::future_status::ready) << "the request waits behind the idle crowd";
    EXPECT_EQ(reply.get(), "got:fresh");
}

// Whether the server has read everything sent on `fd`, within `patience`.
bool takenWithin(int fd, std::chrono::milliseconds patience) {
    const auto end = std::chrono::steady_clock::now() + patience;
    int unread = 0;
    while (::ioctl(fd, SIOCOUTQ, &unread) == 0 && unread > 0) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// A hundred whole requests, one connection after the other, whose replies
// are ten times as long and never read, spared for as long as the test
// runs: once the bytes held reach the budget, no more requests are read, not
// even a small one, until the clients that hold the replies go.
TEST_F(UnixSocketServerTest, RepliesNobodyTakesAreHeldToTheBudget) {
    SocketFraming framing = lineFraming();
    framing.requestLimit = 1024 * 1024;
    UnixSocketServerOptions options;
    options.heldBytes = 2 * 1024 * 1024;
    options.admissionGrace = std::chrono::hours(1);
    options.requestTimeLimit = std::chrono::hours(1);
    options.sendTimeout = std::chrono::hours(1);
    std::atomic<int> handled = 0;
    UnixSocketServer server(path(), framing,
                            [&](std::string request) {
                                ++handled;
                                std::string reply;
                                for (int copy = 0; copy < 10; ++copy) reply += request;
                                return reply;
                            },
                            options);
    ASSERT_FALSE(server.start());
    const std::string large = std::string(100 * 1024, 'x') + "\n";
    std::vector<FileDescriptor> clients;
    for (int at = 0; at < 100; ++at) {
        clients.push_back(connectTo(path()));
        ::send(clients.back().get(), large.data(), large.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        takenWithin(clients.back().get(), 20ms);
    }
    auto answered = std::async(std::launch::async, [&] { return ask(path(), "small\n"); });
    // At most the budget's worth of requests is read while no reply is back
    // yet (a busy machine runs the handlers late), fewer once replies are
    // held.
    const auto budgetWorth = static_cast<int>((options.heldBytes + large.size() - 1) / large.size());
    EXPECT_LE(handled.load(), budgetWorth + 1);
    clients.clear();
    ASSERT_EQ(answered.wait_for(30s), std::future_status::ready) << "the replies of clients gone are still held";
    const auto reply = answered.get();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->size(), 10 * std::string_view("small").size());
}

// Two hundred clients send a short request whose reply is a mebibyte and
// never take it. Once the replies held spend the budget, no further request
// is read, however short: the work done stays within the budget and the
// requests already at work. With a short grace the untaken replies give way
// and a request behind them is answered.
TEST_F(UnixSocketServerTest, ShortRequestsWhoseRepliesNobodyTakesStopAtTheBudget) {
    const std::string large(1024 * 1024, 'x');
    const struct {
        const char* name;
        std::chrono::milliseconds grace;
    } cases[] = {{"replies spared", std::chrono::hours(1)}, {"replies give way", 50ms}};
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        UnixSocketServerOptions options;
        options.heldBytes = 4 * large.size();
        options.openRequests = 4;
        options.admissionGrace = test.grace;
        options.requestTimeLimit = std::chrono::hours(1);
        options.sendTimeout = std::chrono::hours(1);
        std::atomic<int> handled = 0;
        auto server = makeServer(
            [&](std::string request) {
                if (request != "large") return echo(request);
                ++handled;
                return large;
            },
            options);
        ASSERT_FALSE(server->start());
        {
            const testing::UnreadCrowd crowd(path(), 200, "large\n");
            ASSERT_TRUE(testing::waitUntil([&] { return crowd.opened() == 200; }, 60s));
            const int budgetWorth = 4;
            ASSERT_TRUE(testing::waitUntil([&] { return handled.load() >= budgetWorth; }, 30s));
            if (test.grace > 1min) {
                EXPECT_LE(handled.load(), budgetWorth + 4) << "requests were read past the budget";
            } else {
                auto reply = std::async(std::launch::async, [&] { return ask(path(), "small\n"); });
                ASSERT_EQ(reply.wait_for(30s), std::future_status::ready) << "the untaken replies kept it out";
                EXPECT_EQ(reply.get(), "got:small");
            }
        }
        server.reset();
    }
}

// A process that floods fifty connections with short requests, never reads
// a reply and sends again as soon as a connection is closed, while one
// request is worked on at a time: a longer request of another client is
// answered in its turn, after a round of the flood, not once the flood ends.
TEST_F(UnixSocketServerTest, ARequestIsAnsweredInItsTurnBesideAFloodOfShorterOnes) {
    UnixSocketServerOptions options;
    options.openRequests = 1;
    options.workers = 1;
    std::atomic<int> handled = 0;
    auto server = makeServer(
        [&](std::string request) {
            ++handled;
            std::this_thread::sleep_for(5ms);
            return echo(request);
        },
        options);
    ASSERT_FALSE(server->start());
    testing::TrickleCrowd flood(path(), 50, 1ms, 30s, testing::TrickleCrowd::Sends::requestAgainOnceClosed, "s\n");
    ASSERT_TRUE(flood.started());
    ASSERT_TRUE(testing::waitUntil([&] { return handled.load() >= 100; }, 30s)) << "the flood did not get going";
    for (int at = 0; at < 3; ++at) {
        auto reply = std::async(std::launch::async, [&] { return ask(path(), "a longer request\n"); });
        ASSERT_EQ(reply.wait_for(10s), std::future_status::ready) << "the request waits behind the flood";
        EXPECT_EQ(reply.get(), "got:a longer request");
    }
    const int before = handled.load();
    EXPECT_TRUE(testing::waitUntil([&] { return handled.load() > before + 50; }, 30s)) << "the flood stopped";
}

// Two hundred whole requests of this process wait for the one worker; one
// sent after them waits its turn past its time limit and is answered all the
// same: the limit bounds the client's sending, not the server's queue.
TEST_F(UnixSocketServerTest, ARequestWaitingItsTurnOutlastsItsTimeLimit) {
    UnixSocketServerOptions options;
    options.openRequests = 1;
    options.workers = 1;
    options.requestTimeLimit = 300ms;
    auto server = makeServer(
        [&](std::string request) {
            std::this_thread::sleep_for(5ms);
            return echo(request);
        },
        options);
    ASSERT_FALSE(server->start());
    const testing::UnreadCrowd crowd(path(), 200, "s\n");
    ASSERT_TRUE(testing::waitUntil([&] { return crowd.opened() == 200; }, 30s));
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(ask(path(), "late\n"), "got:late");
    EXPECT_GT(std::chrono::steady_clock::now() - asked, options.requestTimeLimit) << "it did not wait past its limit";
}

// Four clients read replies of two mebibytes at 640 KiB/s while two thousand
// idle clients of another process, each connecting again once closed, crowd
// a bound of a few dozen connections: the idle ones give way to each other,
// and every reply is read to its end.
TEST_F(UnixSocketServerTest, RepliesReadSlowlyAreNotCutOffAtTheBound) {
    const std::string large(2 * 1024 * 1024, 'x');
    auto server = makeServer([&](std::string request) { return request == "large" ? large : echo(request); });
    ASSERT_FALSE(server->start());
    const FewFilesLeft few(120);
    testing::TrickleCrowd crowd(path(), 2000, 10ms, 120s, testing::TrickleCrowd::Sends::requestAgainOnceClosed);
    ASSERT_TRUE(crowd.started());
    ASSERT_TRUE(testing::waitUntil([&] { return crowd.rounds() >= 1; }, 60s)) << "the crowd did not get going";

    const auto readSlowly = [&] {
        const FileDescriptor fd = connectTo(path());
        if (!fd.isOpen() || platform::writeAll(fd.get(), "large\n") != 0) return std::size_t{0};
        constexpr std::size_t kChunk = 64 * 1024;
        constexpr double kBytesPerSecond = 640 * 1024;
        const auto started = std::chrono::steady_clock::now();
        std::size_t taken = 0;
        std::vector<char> buffer(kChunk);
        for (;;) {
            const ssize_t count = ::recv(fd.get(), buffer.data(), buffer.size(), 0);
            if (count <= 0) return taken;
            taken += static_cast<std::size_t>(count);
            std::this_thread::sleep_until(started + std::chrono::microseconds(
                                                        static_cast<long long>(taken / kBytesPerSecond * 1e6)));
        }
    };
    std::vector<std::future<std::size_t>> readers;
    for (int at = 0; at < 4; ++at) readers.push_back(std::async(std::launch::async, readSlowly));
    for (auto& reader : readers) EXPECT_EQ(reader.get(), large.size());
    const int rounds = crowd.rounds();
    EXPECT_TRUE(testing::waitUntil([&] { return crowd.rounds() > rounds; }, 30s)) << "the crowd stopped";
}

// Two hundred clients of another process each ask for a mebibyte and never
// take it, at a bound of a few dozen connections and within a budget that
// would hold every reply: once every place holds a reply left untaken past
// the grace, those replies give way to the connections behind them, and a
// request behind the crowd is answered.
TEST_F(UnixSocketServerTest, UntakenRepliesGiveWayAtTheBound) {
    const std::string large(1024 * 1024, 'x');
    UnixSocketServerOptions options;
    options.heldBytes = 1024 * large.size();
    options.admissionGrace = 50ms;
    options.sendTimeout = std::chrono::hours(1);
    auto server = makeServer([&](std::string request) { return request == "large" ? large : echo(request); }, options);
    ASSERT_FALSE(server->start());
    const FewFilesLeft few(120);
    testing::TrickleCrowd crowd(path(), 200, 10ms, 120s, testing::TrickleCrowd::Sends::requestAgainOnceClosed,
                                "large\n");
    ASSERT_TRUE(crowd.started());
    ASSERT_TRUE(testing::waitUntil([&] { return crowd.rounds() >= 1; }, 60s)) << "the crowd did not get going";

    auto reply = std::async(std::launch::async, [&] { return ask(path(), "small\n"); });
    ASSERT_EQ(reply.wait_for(30s), std::future_status::ready) << "the untaken replies keep the request out";
    EXPECT_EQ(reply.get(), "got:small");
}

// Every accept brings another connection into the backlog, as clients do
// that connect again as fast as they are accepted: the backlog never runs
// dry, and a request beside them is answered all the same.
TEST_F(UnixSocketServerTest, ClientsConnectingAsFastAsTheyAreAcceptedHoldUpNoReply) {
    // Touched by the serving thread only, and gone after the server.
    std::deque<FileDescriptor> crowd;
    std::atomic<bool> crowding = true;
    UnixSocketServerOptions options;
    options.accept = [&](int listenFd) {
        const int fd = UnixSocketServer::systemAccept(listenFd);
        if (fd >= 0 && crowding) {
            crowd.push_back(connectTo(path()));
            if (crowd.size() > 100) crowd.pop_front();
        }
        return fd;
    };
    auto server = makeServer(echo, options);
    ASSERT_FALSE(server->start());
    auto reply = std::async(std::launch::async, [&] { return ask(path(), "hi\n"); });
    const bool answeredBeside = reply.wait_for(20s) == std::future_status::ready;
    crowding = false;
    EXPECT_TRUE(answeredBeside) << "the reply waited for the crowd to stop";
    EXPECT_EQ(reply.get(), "got:hi");
}

// A handler that keeps its LaterReply frees its worker at once; the reply
// goes out when given, a second one is ignored, and one given after the
// server is gone is dropped.
TEST_F(UnixSocketServerTest, ALaterReplyFreesTheWorkerAndOutlivesNoServer) {
    std::mutex mutex;
    std::vector<UnixSocketServer::LaterReply> kept;
    UnixSocketServerOptions options;
    options.workers = 1;
    auto server = std::make_unique<UnixSocketServer>(
        path(), lineFraming(),
        UnixSocketServer::DeferringHandler(
            [&](std::string request, UnixSocketServer::LaterReply later) -> std::optional<std::string> {
                if (request != "later") return echo(request);
                const std::lock_guard lock(mutex);
                kept.push_back(std::move(later));
                return std::nullopt;
            }),
        options);
    ASSERT_FALSE(server->start());
    const auto keptCount = [&] {
        const std::lock_guard lock(mutex);
        return kept.size();
    };
    // One after the other, so that the first reply kept is the first
    // connection's.
    const FileDescriptor first = connectTo(path());
    ASSERT_EQ(platform::writeAll(first.get(), "later\n"), 0);
    ASSERT_TRUE(testing::waitUntil([&] { return keptCount() == 1; }, 30s));
    const FileDescriptor second = connectTo(path());
    ASSERT_EQ(platform::writeAll(second.get(), "later\n"), 0);
    ASSERT_TRUE(testing::waitUntil([&] { return keptCount() == 2; }, 30s));
    EXPECT_EQ(ask(path(), "now\n"), "got:now");

    kept[0]("first reply");
    kept[0]("second reply");
    std::string reply;
    platform::readToEnd(first.get(), reply);
    EXPECT_EQ(reply, "first reply");

    server.reset();
    kept[1]("too late");
    reply.clear();
    platform::readToEnd(second.get(), reply);
    EXPECT_EQ(reply, "");
}

// Stopping closes every connection at once and waits for no client nor for
// a handler still at work; that handler's reply is dropped.
TEST_F(UnixSocketServerTest, StopWaitsForNoClientAndDropsALateReply) {
    std::latch release(1);
    std::atomic<bool> handling = false;
    auto server = makeServer([&](std::string request) {
        handling = true;
        release.wait();
        return echo(request);
    });
    ASSERT_FALSE(server->start());
    const FileDescriptor silent = connectTo(path());
    const FileDescriptor waiting = connectTo(path());
    ASSERT_EQ(platform::writeAll(waiting.get(), "slow\n"), 0);
    ASSERT_TRUE(testing::waitUntil([&] { return handling.load(); }, 30s));

    auto stopped = std::async(std::launch::async, [&] { server->stop(); });
    EXPECT_EQ(stopped.wait_for(20s), std::future_status::ready);
    EXPECT_TRUE(peerClosed(silent.get()));
    EXPECT_TRUE(peerClosed(waiting.get()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(path())));
    release.count_down();
    std::string reply;
    platform::readToEnd(waiting.get(), reply);
    EXPECT_EQ(reply, "");
}

} // namespace
} // namespace qvn
