#include "QuorvaneApp/State/InstanceStart.hpp"

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Support/StateFile.hpp"
#include "QVNCore/Support/StateLocation.hpp"
#include "support/PrivatePidNamespace.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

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

// An app that serves no control API cannot be brought forward: a start
// beside it says so at once rather than waiting for an answer, or telling
// the user to end an app that runs.
TEST(InstanceStart, AStartBesideAnAppWithoutAControlAPIIsToldSoAtOnce) {
    namespace fs = std::filesystem;
    const testing::TempDir home;
    const struct {
        const char* name;
        fs::path folder;
        bool headless;
        std::function<void(const fs::path& folder)> prepare;
    } cases[] = {
        {"the headless install", home / "install", true, [](const fs::path&) {}},
        {"a socket path too long for the system", home / std::string(120, 'x'), false, [](const fs::path&) {}},
        {"something other than a socket in its place", home / "occupied", false,
         [](const fs::path& folder) { std::ofstream(folder / "control.sock") << "not a socket"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InstanceLock first = InstanceLock::take(c.folder, c.headless);
        ASSERT_EQ(first.claim(), InstanceLock::Claim::held);
        c.prepare(c.folder);
        const InstanceStart second =
            startInstance(c.folder / "config.json", {}, {std::chrono::seconds(60), std::chrono::seconds(60), 20ms});
        EXPECT_EQ(second.exitStatus, 1);
        EXPECT_EQ(second.notice, unreachableNotice(::getpid(), Unreachable::controlAPIOff));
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
