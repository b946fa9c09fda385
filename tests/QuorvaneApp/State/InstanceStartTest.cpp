#include "QuorvaneApp/State/InstanceStart.hpp"

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Support/StateLocation.hpp"
#include "QVNCore/Socket/UnixSocketAddress.hpp"
#include "platform/Descriptors.hpp"
#include "support/PrivatePidNamespace.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace qvn {
namespace {

using namespace std::chrono_literals;

// Nobody serves the socket in these tests: short waits keep them quick.
constexpr InstancePatience kBriefPatience{100ms, 300ms, 20ms};

// An account that is not this one: nobody's.
constexpr uid_t kOtherAccount = 65534;

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// A folder in app.lock's place: the first start runs on the folder's own
// lock and says why; a second start, which finds no app answering, does
// not run beside it and tells the user.
TEST(InstanceStart, TheFoldersLockStandsInForAnAppLockThatIsNotAFile) {
    const testing::TempDir home;
    const std::filesystem::path folder = home / "config";
    std::filesystem::create_directories(folder / "app.lock");
    const RecordingLogSink log;

    const InstanceStart first = startInstance(folder / "config.json", {}, kBriefPatience);
    ASSERT_FALSE(first.exitStatus) << log.text();
    EXPECT_NE(log.text().find("[QVN] " + (folder / "app.lock").string() +
                              ": not a plain file; the folder's own lock stands in for it"),
              std::string::npos)
        << log.text();

    const InstanceStart second = startInstance(folder / "config.json", {}, kBriefPatience);
    EXPECT_EQ(second.exitStatus, 1);
    EXPECT_FALSE(second.lock);
    // The lock by the folder's name says who holds it: this process, which
    // runs and so is only busy.
    EXPECT_EQ(second.notice, busyNotice(::getpid()));
}

// Where not even the folder can be opened, nothing shows whether an app
// runs on it: the start does not run, and says why.
TEST(InstanceStart, AStartThatCanLockNothingDoesNotRun) {
    const testing::TempDir home;
    std::ofstream(home / "plain") << "a file where the folder's parent should be";
    const std::filesystem::path folder = home / "plain" / "config";
    const RecordingLogSink log;

    const InstanceStart start = startInstance(folder / "config.json", {}, kBriefPatience);

    EXPECT_EQ(start.exitStatus, 1);
    EXPECT_FALSE(start.lock);
    ASSERT_TRUE(start.notice);
    EXPECT_EQ(start.notice->title, uiKey("Quorvane cannot start"));
    ASSERT_EQ(start.notice->paragraphs.size(), 3U);
    const UIText& failure = start.notice->paragraphs[1];
    EXPECT_EQ(failure.kind, UIText::Kind::verbatim);
    EXPECT_NE(failure.text.find((folder / "app.lock").string()), std::string::npos) << failure.text;
    EXPECT_NE(log.text().find("[QVN] not starting: without the one-app lock, an app already running on " +
                              folder.string() + " could not be told apart"),
              std::string::npos)
        << log.text();
}

// An app that cannot be asked cannot be brought forward: a start beside it
// says why at once rather than waiting for an answer, or telling the user
// to end an app that runs. The headless install has no window to switch
// to; an app whose socket file was removed while it listens is told apart
// from one that has not made its socket yet.
TEST(InstanceStart, AStartBesideAnAppThatCannotBeAskedIsToldWhyAtOnce) {
    namespace fs = std::filesystem;
    const testing::TempDir home;
    const struct {
        const char* name;
        fs::path folder;
        bool headless;
        std::optional<LockHolder::ControlAPI> told;
        std::function<void(const fs::path& folder)> prepare;
        Unreachable why;
    } cases[] = {
        {"the headless install", home / "install", true, std::nullopt, [](const fs::path&) {},
         Unreachable::installingHelper},
        {"a socket path too long for the system", home / std::string(120, 'x'), false, std::nullopt,
         [](const fs::path&) {}, Unreachable::controlAPIOff},
        {"something other than a socket in its place", home / "occupied", false, std::nullopt,
         [](const fs::path& folder) { std::ofstream(folder / "control.sock") << "not a socket"; },
         Unreachable::controlAPIOff},
        {"a control API that did not start", home / "off", false, LockHolder::ControlAPI::off, [](const fs::path&) {},
         Unreachable::controlAPIOff},
        {"its socket removed while it listens", home / "removed", false, LockHolder::ControlAPI::listening,
         [](const fs::path&) {}, Unreachable::socketRemoved},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InstanceLock first = InstanceLock::take(c.folder, c.headless);
        ASSERT_EQ(first.claim(), InstanceLock::Claim::held);
        if (c.told) first.tellControlAPI(*c.told);
        c.prepare(c.folder);
        const auto began = std::chrono::steady_clock::now();
        const InstanceStart second =
            startInstance(c.folder / "config.json", {}, {std::chrono::seconds(60), std::chrono::seconds(60), 20ms});
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30)) << "it waited for an answer";
        EXPECT_EQ(second.exitStatus, 1);
        EXPECT_EQ(second.notice, unreachableNotice(::getpid(), c.why));
    }
}

// A socket missing while the app has not said it listens (it is starting,
// or it stopped listening to quit) is waited for, as the app may serve it
// or let go of the folder in a moment.
TEST(InstanceStart, AMissingSocketOfAnAppThatIsNotListeningIsWaitedFor) {
    const testing::TempDir home;
    const std::filesystem::path folder = home / "config";
    InstanceLock first = InstanceLock::take(folder);
    ASSERT_EQ(first.claim(), InstanceLock::Claim::held);
    first.tellControlAPI(LockHolder::ControlAPI::listening);
    first.tellControlAPI(LockHolder::ControlAPI::unsettled);

    const auto began = std::chrono::steady_clock::now();
    const InstanceStart second = startInstance(folder / "config.json", {}, kBriefPatience);

    EXPECT_GE(std::chrono::steady_clock::now() - began, kBriefPatience.total);
    EXPECT_EQ(second.notice, busyNotice(::getpid()));
}

// Serves a control socket as a running app answers app.reopen: every
// request line gets `reply`. Keeps the lines.
class ReopenAnswerer {
public:
    ReopenAnswerer(const std::filesystem::path& socket, std::string reply) : reply_(std::move(reply)) {
        listener_ = platform::FileDescriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        const std::optional<UnixSocketAddress> address = unixSocketAddress(socket.string());
        if (!address ||
            ::bind(listener_.get(), reinterpret_cast<const sockaddr*>(&address->address), address->length) != 0 ||
            ::listen(listener_.get(), 8) != 0) {
            ADD_FAILURE() << "cannot serve " << socket;
            return;
        }
        thread_ = std::thread([this] { serve(); });
    }
    ~ReopenAnswerer() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    ReopenAnswerer(const ReopenAnswerer&) = delete;
    ReopenAnswerer& operator=(const ReopenAnswerer&) = delete;

    std::vector<std::string> requests() const {
        const std::lock_guard hold(mutex_);
        return requests_;
    }

private:
    static bool readable(int fd) {
        pollfd ready{fd, POLLIN, 0};
        return ::poll(&ready, 1, 20) == 1;
    }

    void serve() {
        while (!stopping_) {
            if (!readable(listener_.get())) continue;
            const platform::FileDescriptor client(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
            std::string line;
            std::array<char, 512> buffer{};
            while (!stopping_ && line.find('\n') == std::string::npos) {
                if (!readable(client.get())) continue;
                const ssize_t got = ::read(client.get(), buffer.data(), buffer.size());
                if (got <= 0) break;
                line.append(buffer.data(), static_cast<std::size_t>(got));
            }
            if (line.find('\n') == std::string::npos) continue;
            {
                const std::lock_guard hold(mutex_);
                requests_.push_back(line.substr(0, line.find('\n')));
            }
            const std::string answer = reply_ + "\n";
            EXPECT_EQ(::write(client.get(), answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
        }
    }

    std::string reply_;
    platform::FileDescriptor listener_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::thread thread_;
};

// The running app answers what the window manager made of its dashboard:
// only a dashboard in front ends the start with 0 and the line that says it
// was brought forward; one that did not come is told to the user. The app
// is given part of the time the start waits for its answer.
TEST(InstanceStart, ASecondStartSaysWhatTheRunningAppsWindowManagerDid) {
    const testing::TempDir home;
    const struct {
        const char* name;
        bool shown;
        std::optional<int> status;
        std::optional<StartNotice> notice;
        const char* line;
    } cases[] = {
        {"in front", true, 0, std::nullopt, "; its dashboard was brought forward"},
        {"not in front", false, 1, notBroughtForwardNotice(::getpid()),
         " and was asked to bring its dashboard forward, but the window manager did not show it in front"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::filesystem::path folder = home / c.name;
        InstanceLock first = InstanceLock::take(folder);
        ASSERT_EQ(first.claim(), InstanceLock::Claim::held);
        const ReopenAnswerer app(folder / "control.sock",
                                 nlohmann::json{{"id", "reopen"}, {"ok", true}, {"result", {{"shown", c.shown}}}}.dump());
        first.tellControlAPI(LockHolder::ControlAPI::listening);
        const RecordingLogSink log;

        const InstanceStart second = startInstance(folder / "config.json", {}, {5000ms, 20000ms, 20ms});

        EXPECT_EQ(second.exitStatus, c.status);
        EXPECT_EQ(second.notice, c.notice);
        EXPECT_NE(log.text().find("[QVN] Quorvane already runs on " + folder.string() + " (pid " +
                                  std::to_string(::getpid()) + ")" + c.line),
                  std::string::npos)
            << log.text();
        ASSERT_EQ(app.requests().size(), 1U);
        const nlohmann::json request = nlohmann::json::parse(app.requests().front());
        EXPECT_EQ(request["command"], "app.reopen");
        EXPECT_EQ(request["args"]["within_ms"], 3000);
    }
}

// The folder of a running app replaced or removed under it: a start on the
// same path is refused, without making or touching anything there, and
// says why it cannot reach the running app; the running app's state still
// goes to its own folder wherever that went, never into what took its
// place, and nowhere once its folder is gone, which it says once however
// often it saves. Once it lets go, a start on the path runs.
TEST(InstanceStart, AFolderReplacedOrRemovedUnderARunningAppLetsNoSecondAppRunOnItsPath) {
    namespace fs = std::filesystem;
    const testing::TempDir home;
    const fs::path folder = home / "config";
    const fs::path away = home / "away";
    const fs::path other = home / "other";
    const struct {
        const char* name;
        std::function<void()> change;
        // Where the running app's own folder is afterwards; none once removed.
        std::optional<fs::path> ownFolder;
    } cases[] = {
        {"renamed", [&] { fs::rename(folder, away); }, away},
        {"swapped for a link to another folder",
         [&] {
             fs::rename(folder, away);
             fs::create_directory(other);
             fs::create_directory_symlink(other, folder);
         },
         away},
        {"restored from a copy",
         [&] {
             fs::copy(folder, other, fs::copy_options::recursive);
             fs::remove_all(folder);
             fs::rename(other, folder);
         },
         std::nullopt},
        {"removed", [&] { fs::remove_all(folder); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<InstanceStart> first = startInstance(folder / "config.json", {}, kBriefPatience);
        ASSERT_FALSE(first->exitStatus);
        const StateLocation frozen(first->lock->heldFolder(), "frozen.json");
        ASSERT_TRUE(frozen.heldFolder());
        saveStateFile(frozen, "{\"Kept\": {}}");
        c.change();
        const bool existed = fs::exists(folder);
        const bool lockFileExisted = fs::exists(folder / "app.lock");
        const RecordingLogSink log;

        const InstanceStart second = startInstance(folder / "config.json", {}, kBriefPatience);

        EXPECT_EQ(second.exitStatus, 1);
        EXPECT_FALSE(second.lock);
        EXPECT_EQ(second.notice, unreachableNotice(::getpid(), Unreachable::folderMoved));
        EXPECT_NE(log.text().find("but its configuration folder was moved or removed since"), std::string::npos)
            << log.text();
        EXPECT_EQ(fs::exists(folder), existed) << "the refused start made the folder";
        EXPECT_EQ(fs::exists(folder / "app.lock"), lockFileExisted) << "the refused start locked the folder now at the path";

        // The running app writes on: into its own folder, or nowhere.
        const auto saves = [&] {
            try {
                saveStateFile(frozen, "{\"Later\": {}}");
                return true;
            } catch (const FolderRemoved&) {
                return false;
            }
        };
        EXPECT_EQ(saves(), c.ownFolder.has_value());
        EXPECT_EQ(saves(), c.ownFolder.has_value());
        const std::string removed = "[QVN] The configuration folder " + folder.string() +
                                    " was removed while Quorvane runs, so nothing more is saved";
        EXPECT_EQ(occurrences(log.text(), removed), c.ownFolder ? 0 : 1) << log.text();
        if (c.ownFolder) {
            EXPECT_EQ(readWholeFile(*c.ownFolder / "frozen.json"), "{\"Later\": {}}");
        }
        if (fs::exists(folder / "frozen.json")) {
            EXPECT_EQ(readWholeFile(folder / "frozen.json"), "{\"Kept\": {}}")
                << "the running app wrote into what took its folder's place";
        }

        first.reset();
        const InstanceStart after = startInstance(folder / "config.json", {}, kBriefPatience);
        EXPECT_FALSE(after.exitStatus) << "the path stayed locked once its app let go";
        fs::remove_all(folder);
        fs::remove_all(away);
        fs::remove_all(other);
    }
}

// Another account may make a folder in a place every account can write
// before this one does. The locks by name then go where only this account
// can make them, so a folder restored from a copy under the running app
// still lets no second app run on its path; the other account's folder is
// left as it was.
TEST(InstanceStart, TheLockByNameHoldsWhenAnotherAccountMadeItsFolderFirst) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "making a folder of another account needs root";
    const struct {
        const char* name;
        std::function<fs::path(const fs::path& runtime)> prepare;  // the runtime folder to name
    } cases[] = {
        {"its locks folder in the runtime folder made by another account",
         [](const fs::path& runtime) {
             fs::create_directory(runtime / "qvn-locks");
             EXPECT_EQ(::chown((runtime / "qvn-locks").c_str(), kOtherAccount, kOtherAccount), 0);
             return runtime;
         }},
        {"a runtime folder of another account",
         [](const fs::path& runtime) {
             EXPECT_EQ(::chown(runtime.c_str(), kOtherAccount, kOtherAccount), 0);
             return runtime;
         }},
        {"a runtime folder others may enter",
         [](const fs::path& runtime) {
             fs::permissions(runtime, fs::perms::all);
             return runtime;
         }},
        {"a runtime folder that is a link",
         [](const fs::path& runtime) {
             fs::create_directory_symlink(runtime, runtime.parent_path() / "linked");
             return runtime.parent_path() / "linked";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TempDir home;
        const fs::path folder = home / "Application Support" / "quorvane-app";
        fs::create_directory(home / "runtime", home.path());
        fs::permissions(home / "runtime", fs::perms::owner_all);
        const fs::path runtime = c.prepare(home / "runtime");
        const fs::path foreign = home / "runtime" / "qvn-locks";
        const auto foreignOwner = [&] {
            struct stat status {};
            return ::lstat(foreign.c_str(), &status) == 0 ? std::optional<uid_t>(status.st_uid) : std::nullopt;
        };
        const std::optional<uid_t> ownerBefore = foreignOwner();

        std::optional<InstanceStart> first = startInstance(folder / "config.json", {}, kBriefPatience, runtime);
        ASSERT_FALSE(first->exitStatus);
        EXPECT_EQ(first->lock->namesFailure(), "");
        EXPECT_FALSE(first->notice);
        fs::rename(folder, home / "away");
        fs::create_directory(folder);

        const InstanceStart second = startInstance(folder / "config.json", {}, kBriefPatience, runtime);

        EXPECT_EQ(second.exitStatus, 1) << "a second app ran on the path";
        EXPECT_EQ(second.notice, unreachableNotice(::getpid(), Unreachable::folderMoved));
        EXPECT_EQ(foreignOwner(), ownerBefore);
        if (ownerBefore) {
            EXPECT_TRUE(fs::is_empty(foreign)) << "a lock went into another account's folder";
        }
    }
}

// Where no folder only this account can make is to be had, the app still
// runs on its folder's own lock, and says, in the log and in the start
// notice, once and naming each folder, what it cannot guard against.
TEST(InstanceStart, WithoutAPrivateFolderForTheLockByNameTheAppRunsAndSaysWhy) {
    namespace fs = std::filesystem;
    if (::geteuid() != 0) GTEST_SKIP() << "making a folder of another account needs root";
    const testing::TempDir home;
    const fs::path shared = home / "shared";
    const fs::path folder = shared / "quorvane-app";
    fs::create_directories(folder);
    ASSERT_EQ(::chown(shared.c_str(), kOtherAccount, kOtherAccount), 0);
    fs::create_directory(home / "runtime");
    ASSERT_EQ(::chown((home / "runtime").c_str(), kOtherAccount, kOtherAccount), 0);
    const RecordingLogSink log;

    const InstanceStart start = startInstance(folder / "config.json", {}, kBriefPatience, home / "runtime");

    ASSERT_FALSE(start.exitStatus) << log.text();
    ASSERT_TRUE(start.lock);
    const std::string failure = (home / "runtime").string() + ": belongs to another account (uid 65534); " +
                                shared.string() + ": belongs to another account (uid 65534)";
    EXPECT_EQ(start.lock->namesFailure(), failure);
    EXPECT_EQ(start.notice, unsafeLockFolderNotice(failure));
    EXPECT_EQ(log.text(), "[QVN] no private folder for the one-app lock by the folder's name: " + failure +
                              "; a second app could start on this configuration if its folder is moved or replaced "
                              "while this one runs\n");
}

// Inside a pid namespace that shares the machine's /proc, the app's own
// pid names another process there: the held folder is reached through its
// descriptor alone, so its files still go with it.
TEST(InstanceStart, TheHeldFolderIsReachedInAPidNamespaceWithoutItsOwnProc) {
    namespace fs = std::filesystem;
    const testing::TempDir home;
    const testing::PidNamespaceRun run = testing::runInPrivatePidNamespace(
        [&] {
            const InstanceLock lock = InstanceLock::take(home / "config", false, std::nullopt);
            ASSERT_EQ(lock.claim(), InstanceLock::Claim::held);
            const StateLocation config(lock.heldFolder(), "config.json");
            fs::rename(home / "config", home / "moved");
            saveStateFile(config, "{}");
            EXPECT_EQ(readWholeFile(home / "moved" / "config.json"), "{}");
        },
        testing::ProcView::machines);
    if (!run.unavailable.empty()) GTEST_SKIP() << run.unavailable;
    EXPECT_TRUE(run.passed);
}

} // namespace
} // namespace qvn
