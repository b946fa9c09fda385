// The launched bundle's control socket under a crowd of clients, with its
// path taken by a regular file, and with every store's file taken by what
// no store can use. The app runs on the offscreen platform
// with the test's own home, configuration folder and platform root.

#include "QVNCore/Async/ManualExecutor.hpp"
#include "QVNCore/KeepAwake/HelperInstaller.hpp"
#include "QVNCore/Support/SocketSend.hpp"
#include "platform/Descriptors.hpp"
#include "support/ControlSocketClient.hpp"
#include "support/DefaultHelperSocket.hpp"
#include "support/DefaultSocketFixture.hpp"
#include "support/LaunchedApp.hpp"
#include "support/PlantedFile.hpp"
#include "support/PlatformFixture.hpp"
#include "support/PrivateHelper.hpp"
#include "support/ProcessWait.hpp"
#include "support/TextFile.hpp"
#include "support/TrickleCrowd.hpp"
#include "support/UnreadCrowd.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <iterator>
#include <list>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kIdleClients = 2000;
constexpr int kNeverReadingClients = 20;
// The crowd, on both ends of the socket, with room for everything else.
constexpr rlim_t kFilesNeeded = 2 * (kIdleClients + kNeverReadingClients) + 1000;

const std::map<std::string, std::string> kHeadless{{"QT_QPA_PLATFORM", "offscreen"}, {"QVN_SKIP_SETUP", "1"}};

std::string request(const std::string& id, const std::string& command, const nlohmann::json& args = {}) {
    nlohmann::json line{{"id", id}, {"command", command}};
    if (!args.is_null()) line["args"] = args;
    return line.dump() + "\n";
}

// Session requests go to the test's own helper, which serves the default
// socket for the length of the test.
class ControlCrowdDefaultSocket : public testing::DefaultSocketFixture {
protected:
    void SetUp() override {
        ::getrlimit(RLIMIT_NOFILE, &files_);
        DefaultSocketFixture::SetUp();
        if (IsSkipped()) return;
        if (files_.rlim_cur < kFilesNeeded) {
            // The app inherits the raised limit.
            const rlimit raised{kFilesNeeded, files_.rlim_max};
            if (files_.rlim_max < kFilesNeeded || ::setrlimit(RLIMIT_NOFILE, &raised) != 0) {
                GTEST_SKIP() << "needs " << kFilesNeeded << " open files; the hard limit is " << files_.rlim_max;
            }
        }
        app_ = std::make_unique<testing::LaunchedApp>(*this, kHeadless);
    }

    void TearDown() override {
        app_.reset();
        ::setrlimit(RLIMIT_NOFILE, &files_);
        DefaultSocketFixture::TearDown();
    }

    nlohmann::json ask(const std::string& line) const {
        const auto reply = testing::controlExchange(socket().string(), line, false);
        return reply && !reply->empty() ? nlohmann::json::parse(*reply) : nlohmann::json();
    }

    fs::path socket() const { return configDir() / "control.sock"; }

    // The reply to a status request, or null when none came within 30 s;
    // then the app is ended, which ends the exchange still waiting.
    nlohmann::json statusWithin30s(const std::string& id) {
        auto reply = std::async(std::launch::async, [&] { return ask(request(id, "status")); });
        if (reply.wait_for(30s) == std::future_status::ready) return reply.get();
        app_.reset();
        return nullptr;
    }

    std::unique_ptr<testing::LaunchedApp> app_;

private:
    rlimit files_{};
};

TEST_F(ControlCrowdDefaultSocket, IdleAndNeverReadingClientsDelayNeitherStatusNorQuit) {
    ASSERT_TRUE(testing::waitUntil([&] { return ask(request("0", "status")).is_object(); }, 30s))
        << "the app never answered on its control socket";
    const nlohmann::json started = ask(request("1", "session.start", {{"seconds", 1800}}));
    ASSERT_EQ(started.value("ok", false), true) << started.dump();
    ASSERT_TRUE(testing::waitUntil([] { return testing::pmsetSleepDisabled() == "1"; }, 30s));

    std::vector<platform::FileDescriptor> crowd;
    for (int at = 0; at < kIdleClients; ++at) {
        crowd.push_back(testing::connectTo(socket().string()));
        ASSERT_TRUE(crowd.back().isOpen()) << "idle connection " << at << " was not accepted";
    }
    for (int at = 0; at < kNeverReadingClients; ++at) {
        crowd.push_back(testing::connectTo(socket().string()));
        ASSERT_TRUE(sendAll(crowd.back().get(), request("n" + std::to_string(at), "status")));
    }

    const nlohmann::json status = statusWithin30s("2");
    ASSERT_TRUE(status.is_object()) << "status was not answered beside the crowd";
    EXPECT_EQ(status.value("ok", false), true) << status.dump();

    const nlohmann::json quit = ask(request("3", "app.quit", {{"confirm", true}}));
    ASSERT_EQ(quit.value("ok", false), true) << quit.dump();
    ASSERT_TRUE(testing::waitUntilGone(app_->pid(), 30s)) << "the app did not end beside the crowd";
    app_->waitForExit();
    EXPECT_EQ(testing::pmsetSleepDisabled(), "0");
    EXPECT_FALSE(fs::exists(socket()));
}

// The limits of open descriptors, soft and hard, as the process's table
// in /proc shows them.
std::pair<std::string, std::string> fileLimits(pid_t pid) {
    std::string limits;
    platform::readWholeFile("/proc/" + std::to_string(pid) + "/limits", limits);
    std::istringstream lines(limits);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with("Max open files")) continue;
        std::istringstream fields(line.substr(std::string_view("Max open files").size()));
        std::pair<std::string, std::string> found;
        fields >> found.first >> found.second;
        return found;
    }
    return {};
}

std::size_t openDescriptors(pid_t pid) {
    const fs::directory_iterator entries("/proc/" + std::to_string(pid) + "/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
}

// The app lifts its soft limit to the hard one; held to the common 1 024
// both ways, as `prlimit --nofile=1024` does, a thousand connections that
// each send a byte every 100 ms and never a newline take no more than its
// share of its descriptors, and neither its answers nor the session end.
TEST_F(ControlCrowdDefaultSocket, AThousandTricklingClientsUnderTheCommonLimitEndNeitherTheAppNorItsSession) {
    ASSERT_TRUE(testing::waitUntil([&] { return ask(request("0", "status")).is_object(); }, 30s))
        << "the app never answered on its control socket";
    const auto [soft, hard] = fileLimits(app_->pid());
    EXPECT_EQ(soft, hard) << "the soft limit was not raised";
    const rlimit common{1024, 1024};
    ASSERT_EQ(::prlimit(app_->pid(), RLIMIT_NOFILE, &common, nullptr), 0) << std::strerror(errno);
    const nlohmann::json started = ask(request("1", "session.start", {{"seconds", 1800}}));
    ASSERT_EQ(started.value("ok", false), true) << started.dump();
    ASSERT_TRUE(testing::waitUntil([] { return testing::pmsetSleepDisabled() == "1"; }, 30s));

    {
        testing::TrickleCrowd crowd(socket().string(), 1000, 100ms, 120s);
        ASSERT_TRUE(crowd.started());
        ASSERT_TRUE(testing::waitUntil([&] { return crowd.rounds() >= 5; }, 60s)) << "the crowd did not get going";
        EXPECT_LT(crowd.open(), 512) << "the app holds every stalled client";
        EXPECT_LT(openDescriptors(app_->pid()), 512u);
        for (int at = 0; at < 3; ++at) {
            const nlohmann::json status = statusWithin30s("s");
            ASSERT_TRUE(status.is_object()) << "status was not answered beside the crowd";
            ASSERT_EQ(status.value("ok", false), true) << status.dump();
            EXPECT_EQ(status["result"]["session"]["kind"], "timed");
        }
        // Still trickling: the crowd's clients keep sending while the app
        // answers beside them.
        EXPECT_TRUE(testing::waitUntil([&] { return crowd.rounds() >= 8; }, 60s)) << "the crowd stopped trickling";
        EXPECT_EQ(statusWithin30s("t").value("ok", false), true) << "status was not answered beside the crowd";
    }
    EXPECT_FALSE(testing::isGone(app_->pid()));
    const nlohmann::json after = ask(request("2", "status"));
    EXPECT_EQ(after.value("ok", false), true);
    EXPECT_EQ(testing::pmsetSleepDisabled(), "1") << "the app's status: " << after.dump();
}

// The app's resident memory in KiB, as its status in /proc says.
long residentKiB(pid_t pid) {
    std::string status;
    platform::readWholeFile("/proc/" + std::to_string(pid) + "/status", status);
    std::istringstream lines(status);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(std::string_view("VmRSS:").size()));
    }
    return 0;
}

// Tests of the app under a small limit of open files. The app talks to
// whatever helper answers on the default socket, and each exchange costs it a
// descriptor: these run beside no other test of that socket, and skip when
// something serves it.
class SmallFileLimitDefaultSocket : public testing::PlatformFixture {
protected:
    void SetUp() override {
        PlatformFixture::SetUp();
        if (testing::somethingListens(HelperInstaller::defaultSocket)) {
            GTEST_SKIP() << "a program already serves " << HelperInstaller::defaultSocket;
        }
    }
};

// The app started under a hard limit of open files, as `prlimit --nofile`
// starts it, beside a crowd of clients.
class AppBesideACrowd : public SmallFileLimitDefaultSocket {
protected:
    // The reply to `line`, asked from a process of its own as any client
    // beside the crowd is, or null when none came within 30 s.
    nlohmann::json askWithin30s(const std::string& line) {
        ManualExecutor idle;
        const auto bytes = testing::controlExchangeFromProcess(socket().string(), line, idle);
        return bytes && !bytes->empty() ? nlohmann::json::parse(*bytes) : nlohmann::json();
    }

    fs::path socket() const { return configDir() / "control.sock"; }

    std::unique_ptr<testing::LaunchedApp> app_;
};

class UnreadRepliesDefaultSocket : public AppBesideACrowd, public ::testing::WithParamInterface<rlim_t> {
protected:
    static constexpr int kCrowd = 300;
    // Near the longest request line the app reads, and far longer than a
    // socket's buffer takes, so that the app holds what the client does not
    // take.
    static constexpr std::size_t kIdBytes = 1000 * 1000;
};

// One client sends whole requests whose `id` is a megabyte, one connection
// after the other, and never takes a reply: the app keeps room in its
// descriptor table for its files and holds a bounded share of those replies,
// and it answers status and saves its settings meanwhile.
TEST_P(UnreadRepliesDefaultSocket, CostTheAppNeitherItsFilesNorItsMemory) {
    const rlim_t limit = GetParam();
    const fs::path log = home() / "app.log";
    app_ = std::make_unique<testing::LaunchedApp>(*this, kHeadless, log, rlimit{limit, limit});
    const auto logged = [&] {
        std::string text;
        platform::readWholeFile(log, text);
        return text;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return askWithin30s(request("0", "status")).is_object(); }, 30s)) << logged();
    const pid_t pid = app_->pid();
    const long residentBefore = residentKiB(pid);

    const std::string unread = R"({"id":")" + std::string(kIdBytes, 'x') + R"(","command":"nope"})" + "\n";
    testing::UnreadCrowd crowd(socket().string(), kCrowd, unread);
    long residentMost = 0;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            residentMost = std::max(residentMost, residentKiB(pid) - residentBefore);
            return crowd.opened() == kCrowd;
        },
        60s))
        << crowd.opened() << " connections opened";

    const nlohmann::json status = askWithin30s(request("1", "status"));
    ASSERT_TRUE(status.is_object()) << "status was not answered beside the crowd\n" << logged();
    EXPECT_EQ(status.value("ok", false), true) << status.dump();
    const nlohmann::json saved =
        askWithin30s(request("2", "config.set", {{"key", "thermalGuard"}, {"value", true}}));
    ASSERT_TRUE(saved.is_object()) << "config.set was not answered beside the crowd\n" << logged();
    EXPECT_TRUE(saved["result"]["warning"].is_null()) << saved.dump();
    std::string config;
    platform::readWholeFile(configDir() / "config.json", config);
    EXPECT_EQ(nlohmann::json::parse(config).value("thermalGuard", false), true) << config;
    EXPECT_LT(residentMost, 200 * 1024) << "the app held the replies nobody takes";
    // Neither a save nor an accept ran out of descriptors.
    EXPECT_EQ(logged().find("Too many open files"), std::string::npos) << logged();
}

INSTANTIATE_TEST_SUITE_P(CommonAndSmall, UnreadRepliesDefaultSocket, ::testing::Values(rlim_t{1024}, rlim_t{48}));

using SilentCrowdDefaultSocket = AppBesideACrowd;

// Two thousand clients in another process that connect and send nothing,
// beside the app started at 256 open files, as `prlimit --nofile=256`
// starts it: the crowd drains through the few dozen places the app keeps
// for connections, and a request behind it is answered.
TEST_F(SilentCrowdDefaultSocket, HoldsNoRequestBehindIt) {
    app_ = std::make_unique<testing::LaunchedApp>(*this, kHeadless, home() / "app.log", rlimit{256, 256});
    ASSERT_TRUE(testing::waitUntil([&] { return askWithin30s(request("0", "status")).is_object(); }, 30s))
        << "the app never answered on its control socket";
    const pid_t pid = app_->pid();

    testing::TrickleCrowd crowd(socket().string(), 2000, 100ms, 120s, testing::TrickleCrowd::Sends::nothing);
    ASSERT_TRUE(crowd.started());
    ASSERT_TRUE(testing::waitUntil([&] { return crowd.rounds() >= 1; }, 60s)) << "the crowd did not get going";
    EXPECT_TRUE(testing::waitUntil([&] { return crowd.open() < 128; }, 60s))
        << crowd.open() << " idle clients held or waiting to be accepted";
    EXPECT_LT(openDescriptors(pid), 256u);
    const nlohmann::json behind = askWithin30s(request("1", "status"));
    EXPECT_EQ(behind.value("ok", false), true) << "no status behind the crowd: " << behind.dump();
}

using FileLimitTooSmallDefaultSocket = SmallFileLimitDefaultSocket;

// A soft limit that leaves the app room for its own work but none for a
// connection: the app says so and keeps its clients waiting in the backlog.
TEST_F(FileLimitTooSmallDefaultSocket, TheAppSaysSo) {
    const fs::path log = home() / "app.log";
    const testing::LaunchedApp app(*this, kHeadless, log, rlimit{48, 48});
    const auto logged = [&] {
        std::string text;
        platform::readWholeFile(log, text);
        return text;
    };
    const std::string socket = (configDir() / "control.sock").string();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto reply = testing::controlExchange(socket, request("0", "status"), false);
            const auto status = reply ? nlohmann::json::parse(*reply, nullptr, false) : nlohmann::json();
            return status.is_object() && status.value("/result/app/dashboard_visible"_json_pointer, false);
        },
        30s))
        << logged();
    // The launch is over once the app stops opening descriptors: painting
    // the dashboard starts threads of Qt's, and each takes some.
    auto lastChange = std::chrono::steady_clock::now();
    std::size_t held = openDescriptors(app.pid());
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const std::size_t now = openDescriptors(app.pid());
            if (now != held) lastChange = std::chrono::steady_clock::now();
            held = now;
            return std::chrono::steady_clock::now() - lastChange >= 500ms;
        },
        30s));

    // Room for a few more than the app holds, fewer than it keeps for its own
    // work. Below what it holds, the next thread it started would end it.
    const rlimit tooSmall{held + 4, 48};
    ASSERT_EQ(::prlimit(app.pid(), RLIMIT_NOFILE, &tooSmall, nullptr), 0) << std::strerror(errno);
    const platform::FileDescriptor waiting = testing::connectTo(socket);
    ASSERT_TRUE(sendAll(waiting.get(), request("1", "status")));
    const std::string tooFew =
        "[QVN] control API: too few open files to serve: the limit is " + std::to_string(tooSmall.rlim_cur) + " and ";
    ASSERT_TRUE(testing::waitUntil([&] { return logged().find(tooFew) != std::string::npos; }, 30s)) << logged();

    EXPECT_FALSE(testing::isGone(app.pid())) << logged();
}

class ChildFileLimit : public testing::PlatformFixture {};

// The programs the app's threads started, by pid.
std::vector<pid_t> childrenOf(pid_t pid) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        std::string list;
        platform::readWholeFile(task.path() / "children", list);
        std::istringstream words(list);
        for (pid_t child = 0; words >> child;) children.push_back(child);
    }
    return children;
}

std::string commandLine(pid_t pid) {
    std::string text;
    platform::readWholeFile("/proc/" + std::to_string(pid) + "/cmdline", text);
    return text;
}

// Started at 1 024 of 20 000 open files, the app raises its own soft limit,
// and the administrator prompt it runs gets 1 024 back.
TEST_F(ChildFileLimit, IsTheSoftLimitTheAppStartedWith) {
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    if (own.rlim_max < 2048) GTEST_SKIP() << "the hard limit of " << own.rlim_max << " leaves nothing to raise";
    writeRootFile("var/osascript.json", R"({"approve": true, "delaySeconds": 600})");
    std::future<std::optional<std::string>> purge;
    const testing::LaunchedApp app(*this, kHeadless, std::nullopt, rlimit{1024, own.rlim_max});
    const std::string socket = (configDir() / "control.sock").string();
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            const auto reply = testing::controlExchange(socket, request("0", "status"), false);
            return reply && !reply->empty();
        },
        30s));
    EXPECT_EQ(fileLimits(app.pid()).first, std::to_string(own.rlim_max)) << "the app did not raise its own";

    purge = std::async(std::launch::async, [&] {
        return testing::controlExchange(socket, request("1", "disk.purge", {{"confirm", true}}), false);
    });
    pid_t prompt = -1;
    ASSERT_TRUE(testing::waitUntil(
        [&] {
            for (const pid_t child : childrenOf(app.pid())) {
                if (commandLine(child).find("osascript") != std::string::npos) prompt = child;
            }
            return prompt > 0;
        },
        30s))
        << "the app ran no administrator prompt";
    EXPECT_EQ(fileLimits(prompt), std::make_pair(std::string("1024"), std::to_string(own.rlim_max)));
}

// The session it starts goes to the test's own helper: an app's quit gives
// sleep back through whichever helper serves the default socket.
class LongRequestsWaitingDefaultSocket : public testing::DefaultSocketFixture {};

// Twenty requests that wait on the user (purges whose administrator prompt
// nobody answers, file pickers nobody closes): four run, the others are
// refused at once, and none holds up status, a session or quitting. The
// prompts close with the app.
TEST_F(LongRequestsWaitingDefaultSocket, HoldUpNeitherStatusNorSessionsNorQuit) {
    writeRootFile("var/osascript.json", R"({"approve": true, "delaySeconds": 600})");
    // Made before the app, so that its end, however the test ends, ends
    // every exchange still waiting.
    std::list<std::future<nlohmann::json>> exchanges;
    testing::LaunchedApp app(*this, kHeadless);
    const std::string socket = (configDir() / "control.sock").string();
    const auto ask = [&](const std::string& line) -> std::future<nlohmann::json>& {
        return exchanges.emplace_back(std::async(std::launch::async, [socket, line] {
            const auto reply = testing::controlExchange(socket, line, false);
            return reply && !reply->empty() ? nlohmann::json::parse(*reply) : nlohmann::json();
        }));
    };
    const auto answered = [](std::future<nlohmann::json>& reply) {
        return reply.wait_for(20s) == std::future_status::ready ? reply.get() : nlohmann::json("no reply");
    };
    ASSERT_TRUE(testing::waitUntil([&] { return answered(ask(request("0", "status"))).is_object(); }, 30s))
        << "the app never answered on its control socket";

    struct Waiting {
        bool purge;
        std::future<nlohmann::json>* reply;
    };
    std::vector<Waiting> waiting;
    for (int at = 0; at < 20; ++at) {
        const bool purge = at % 2 == 0;
        waiting.push_back({purge, &ask(request("w" + std::to_string(at), purge ? "disk.purge" : "files.pick",
                                               {{"confirm", true}}))});
    }
    int busy = 0;
    int purgesRunning = 10;
    const auto refused = [&] {
        for (auto& [purge, reply] : waiting) {
            if (!reply->valid() || reply->wait_for(0s) != std::future_status::ready) continue;
            const nlohmann::json refusal = reply->get();
            EXPECT_EQ(refusal.value("error", nlohmann::json::object()).value("code", ""), "busy") << refusal.dump();
            ++busy;
            if (purge) --purgesRunning;
        }
        return busy >= 16;
    };
    ASSERT_TRUE(testing::waitUntil(refused, 30s)) << busy << " of the long requests were refused";

    EXPECT_EQ(answered(ask(request("1", "status"))).value("ok", false), true);
    EXPECT_EQ(answered(ask(request("2", "session.start", {{"seconds", 1800}}))).value("ok", false), true);
    ASSERT_EQ(answered(ask(request("3", "app.quit", {{"confirm", true}}))).value("ok", false), true);
    ASSERT_TRUE(testing::waitUntilGone(app.pid(), 30s)) << "the app did not end beside the long requests";
    app.waitForExit();

    // The four still running were cut off unanswered.
    EXPECT_EQ(busy, 16);
    for (auto& [purge, reply] : waiting) {
        if (reply->valid()) {
            EXPECT_EQ(answered(*reply), nlohmann::json());
        }
    }
    const auto prompts = [&] {
        return nlohmann::json::parse(readRootFile("var/osascript.json").value_or("{}")).value("requests",
                                                                                           nlohmann::json::array());
    };
    ASSERT_TRUE(testing::waitUntil([&] { return static_cast<int>(prompts().size()) == purgesRunning; }, 30s))
        << prompts().dump();
    for (const auto& prompt : prompts()) EXPECT_EQ(prompt.value("approved", true), false) << prompt.dump();
}

class ControlSocketPathTaken : public testing::PlatformFixture {};

TEST_F(ControlSocketPathTaken, ARegularFileTurnsTheAPIOffAndStaysAsItWas) {
    const fs::path socket = configDir() / "control.sock";
    testing::writeTextFile(socket, "not a socket\n");
    struct stat before {};
    ASSERT_EQ(::stat(socket.c_str(), &before), 0);
    const fs::path log = home() / "app.log";
    const testing::LaunchedApp app(*this, kHeadless, log);

    const std::string off = "[QVN] control API off: " + socket.string() + ": ";
    const auto logged = [&] {
        std::string text;
        platform::readWholeFile(log, text);
        return text;
    };
    ASSERT_TRUE(testing::waitUntil([&] { return logged().find(off) != std::string::npos; }, 30s)) << logged();
    EXPECT_FALSE(testing::isGone(app.pid())) << logged();
    EXPECT_EQ(testing::controlExchange(socket.string(), request("0", "status"), false), std::nullopt);

    struct stat after {};
    ASSERT_EQ(::stat(socket.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_TRUE(S_ISREG(after.st_mode));
    std::string content;
    platform::readWholeFile(socket, content);
    EXPECT_EQ(content, "not a socket\n");
    EXPECT_EQ(logged().find("[QVN] control API listening"), std::string::npos) << logged();
}

class StoreFilesTaken : public testing::PlatformFixture {};

// A FIFO, a folder or a dangling link at each store's path: the app starts
// without waiting on any of them, sets aside those it reads, and answers.
TEST_F(StoreFilesTaken, TheAppStartsAndAnswers) {
    const char* stores[] = {"config.json", "focus-shield.json", "vault-manifest.json", "frozen.json",
                            "agent-rules.json", "agent-intents.json", "core-rules.json", "core-applied.json",
                            "feedback-outbox.json", "decisions.jsonl"};
    std::size_t index = 0;
    for (const char* store : stores) {
        const fs::path path = configDir() / store;
        switch (index++ % 3) {
        case 0: testing::plant(path, testing::Planted::fifo); break;
        case 1: testing::plant(path, testing::Planted::folder); break;
        default: fs::create_symlink(configDir() / "nowhere", path); break;
        }
    }
    const fs::path log = home() / "app.log";
    const testing::LaunchedApp app(*this, kHeadless, log);
    const auto logged = [&] {
        std::string text;
        platform::readWholeFile(log, text);
        return text;
    };
    const auto status = [&] {
        const auto reply =
            testing::controlExchange((configDir() / "control.sock").string(), request("0", "status"), false);
        return reply && !reply->empty() && nlohmann::json::parse(*reply).value("ok", false);
    };
    ASSERT_TRUE(testing::waitUntil(status, 30s)) << logged();
    EXPECT_FALSE(fs::is_fifo(fs::symlink_status(configDir() / "config.json")));
    // The app writes through the folder it locked, so the line names it by
    // that handle rather than by the path it was started with.
    const std::string kept = logged();
    const std::size_t line = kept.find("[QVN] kept the unreadable configuration as ");
    ASSERT_NE(line, std::string::npos) << kept;
    EXPECT_NE(kept.find("/config.json.unreadable-", line), std::string::npos) << kept;
}

} // namespace
} // namespace qvn
