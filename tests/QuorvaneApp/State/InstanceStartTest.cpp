#include "QuorvaneApp/State/InstanceStart.hpp"

#include "QuorvaneApp/State/UIText.hpp"
#include "QVNCore/Support/FileReading.hpp"
#include "QVNCore/Support/Log.hpp"
#include "QVNCore/Support/StateFile.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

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
// place, and nowhere once its folder is gone. Once it lets go, a start on
// the path runs.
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
        {"removed and made again",
         [&] {
             fs::remove_all(folder);
             fs::create_directory(folder);
         },
         std::nullopt},
        {"removed", [&] { fs::remove_all(folder); }, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<InstanceStart> first = startInstance(folder / "config.json", {}, kBriefPatience);
        ASSERT_FALSE(first->exitStatus);
        const std::optional<fs::path> held = first->lock->heldFolder();
        ASSERT_TRUE(held);
        saveStateFile(*held / "frozen.json", "{\"Kept\": {}}");
        c.change();
        const bool existed = fs::exists(folder);
        const RecordingLogSink log;

        const InstanceStart second = startInstance(folder / "config.json", {}, kBriefPatience);

        EXPECT_EQ(second.exitStatus, 1);
        EXPECT_FALSE(second.lock);
        EXPECT_EQ(second.notice, unreachableNotice(::getpid(), Unreachable::folderMoved));
        EXPECT_NE(log.text().find("but its configuration folder was moved or removed since"), std::string::npos)
            << log.text();
        EXPECT_EQ(fs::exists(folder), existed) << "the refused start made the folder";
        EXPECT_FALSE(fs::exists(folder / "app.lock")) << "the refused start locked the folder now at the path";

        // The running app writes on: into its own folder, or nowhere.
        const bool saved = [&] {
            try {
                saveStateFile(*held / "frozen.json", "{\"Later\": {}}");
                return true;
            } catch (const std::system_error&) {
                return false;
            }
        }();
        EXPECT_EQ(saved, c.ownFolder.has_value());
        if (c.ownFolder) {
            EXPECT_EQ(readWholeFile(*c.ownFolder / "frozen.json"), "{\"Later\": {}}");
        }
        EXPECT_FALSE(fs::exists(folder / "frozen.json")) << "the running app wrote into what took its folder's place";

        first.reset();
        const InstanceStart after = startInstance(folder / "config.json", {}, kBriefPatience);
        EXPECT_FALSE(after.exitStatus) << "the path stayed locked once its app let go";
        fs::remove_all(folder);
        fs::remove_all(away);
        fs::remove_all(other);
    }
}

} // namespace
} // namespace qvn
