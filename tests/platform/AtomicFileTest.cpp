#include "platform/AtomicFile.hpp"
#include "platform/Posix.hpp"
#include "platform/Descriptors.hpp"

#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qvn::platform {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string contents(const fs::path& path) {
    std::string bytes;
    EXPECT_EQ(readWholeFile(path, bytes), 0) << path;
    return bytes;
}

fs::perms permissionBits(const fs::path& path) {
    return fs::status(path).permissions() & fs::perms::mask;
}

// Without syncing the new file swaps places with the old one instead of
// being renamed over it: both ways must leave one whole file.
constexpr std::array kSyncs{FileSync::disk, FileSync::content, FileSync::none};

TEST(AtomicFile, ReplacesTheWholeFileAndLeavesNoTemporaryBehind) {
    for (const FileSync sync : kSyncs) {
        testing::TempDir dir;
        const fs::path target = dir / "state.json";
        writeFileAtomically(target, "a much longer first content\n", std::nullopt, sync);
        writeFileAtomically(target, std::string("short\0bytes", 11), std::nullopt, sync);
        EXPECT_EQ(contents(target), std::string("short\0bytes", 11));
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"state.json"});
    }
}

// A writer under a lock of its own keeps the previous content as its
// spare; one a killed writer left half written is simply written over.
TEST(AtomicFile, ASpareTakesEachWriteAndKeepsThePreviousContent) {
    for (const FileSync sync : kSyncs) {
        testing::TempDir dir;
        fs::create_directories(dir / "writing");
        const fs::path spare = dir / "writing" / "state.json.spare";
        std::ofstream(spare) << "left by a killed writer, and longer than what comes";
        rewriteThroughSpare(dir / "state.json", "first", fs::perms(0600), sync, spare);
        rewriteThroughSpare(dir / "state.json", "whole", fs::perms(0600), sync, spare);
        EXPECT_EQ(contents(dir / "state.json"), "whole");
        EXPECT_EQ(contents(spare), "first");
        EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"state.json", "writing"}));

        fs::create_directories(dir / "occupied" / "inside");
        EXPECT_THROW(rewriteThroughSpare(dir / "occupied", "x", fs::perms(0600), sync, spare), std::system_error);
        EXPECT_TRUE(fs::is_directory(dir / "occupied" / "inside"));
    }
}

TEST(AtomicFile, ANewSpareHasTheGivenMode) {
    testing::TempDir dir;
    for (const fs::perms mode : {fs::perms(0600), fs::perms(0440)}) {
        const fs::path spare = dir / (std::to_string(static_cast<int>(mode)) + ".spare");
        rewriteThroughSpare(dir / "moded", "x", mode, FileSync::none, spare);
        EXPECT_EQ(permissionBits(dir / "moded"), mode);
    }
}

// A reader slow enough (or stopped) to still hold the content two writes
// later keeps it whole, and the writes go on without waiting for it.
TEST(AtomicFile, AReaderOfThePreviousContentKeepsItWhole) {
    testing::TempDir dir;
    const fs::path state = dir / "state.json";
    const fs::path spare = dir / "state.json.spare";
    rewriteThroughSpare(state, "first", fs::perms(0600), FileSync::none, spare);
    rewriteThroughSpare(state, "second", fs::perms(0600), FileSync::none, spare);

    const FileDescriptor reader(::open(state.c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_TRUE(reader.isOpen());
    ASSERT_EQ(::flock(reader.get(), LOCK_SH), 0);
    for (const char* next : {"third", "fourth and longer", "fifth"}) {
        rewriteThroughSpare(state, next, fs::perms(0600), FileSync::none, spare);
        EXPECT_EQ(contents(state), next);
    }
    EXPECT_EQ(readToEnd(reader.get()), "second");
}

// A pid that no process has any more: a child that has ended and been reaped.
pid_t endedProcess() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    waitForExit(pid);
    return pid;
}

TEST(AtomicFile, RemovesTheTemporariesOfThisFileWhoseWriterHasGone) {
    testing::TempDir dir;
    const std::string dead = std::to_string(endedProcess());
    const std::string alive = std::to_string(::getpid());
    const std::vector<std::string> kept = {
        ".other.json.tmp-" + dead + "-abcdefgh",      // another file's
        ".state.json.tmp-" + alive + "-abcdefgh",     // a writer still at work
        ".state.json.tmp-abcdefgh",                   // no writer named
        "state.json.tmp-" + dead + "-abcdefgh",       // not a temporary name
    };
    for (const std::string& name : kept) writeFileAtomically(dir / name, "kept");
    std::ofstream(dir / (".state.json.tmp-" + dead + "-abcdefgh")) << "half";

    writeFileAtomically(dir / "state.json", "whole");
    std::vector<std::string> expected = kept;
    expected.push_back("state.json");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(namesIn(dir.path()), expected);
}

TEST(AtomicFile, AppliesTheGivenModeElseTheDefaultOfANewFile) {
    testing::TempDir dir;
    std::ofstream(dir / "plain") << "x";
    writeFileAtomically(dir / "default", "x");
    EXPECT_EQ(permissionBits(dir / "default"), permissionBits(dir / "plain"));

    for (const fs::perms mode : {fs::perms(0600), fs::perms(0644), fs::perms(0440)}) {
        writeFileAtomically(dir / "moded", "x", mode);
        EXPECT_EQ(permissionBits(dir / "moded"), mode);
    }
}

TEST(AtomicFile, FailureNamesThePathAndKeepsThePreviousState) {
    testing::TempDir dir;
    const fs::path missingFolder = dir / "absent" / "file.json";
    try {
        writeFileAtomically(missingFolder, "x");
        FAIL() << "expected a failure";
    } catch (const std::system_error& error) {
        EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
        EXPECT_NE(std::string(error.what()).find(missingFolder.string()), std::string::npos) << error.what();
    }

    // The rename fails over a non-empty folder: the temporary file must go,
    // and the folder stays where it was.
    fs::create_directories(dir / "occupied" / "inside");
    for (const FileSync sync : kSyncs) {
        EXPECT_THROW(writeFileAtomically(dir / "occupied", "x", std::nullopt, sync), std::system_error);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"occupied"});
        EXPECT_TRUE(fs::is_directory(dir / "occupied" / "inside"));
    }
}

} // namespace
} // namespace qvn::platform
