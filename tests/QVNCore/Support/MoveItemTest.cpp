/*
 * Checks moveItem on a small tree that one helper builds and another verifies, so the cases share
 * one idea of an intact folder. They cover a move within one file system, a destination that is
 * taken and a move between file systems. Where a move is refused, the source has to be whole
 * afterwards.
 */
#include "QVNCore/Support/MoveItem.hpp"

#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace qvn {
namespace {

namespace fs = std::filesystem;

void makeTree(const fs::path& folder) {
    fs::create_directories(folder / "Contents" / "MacOS");
    std::ofstream(folder / "Contents" / "MacOS" / "tool") << "binary";
    // The link is relative, so it stays valid after a move. read_symlink fails on a regular file,
    // so a copy that followed the link would be noticed.
    fs::create_symlink("MacOS/tool", folder / "Contents" / "link");
}

void expectTree(const fs::path& folder) {
    std::ifstream stream(folder / "Contents" / "MacOS" / "tool");
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()), "binary");
    EXPECT_EQ(fs::read_symlink(folder / "Contents" / "link"), fs::path("MacOS/tool"));
}

bool onOneDevice(const fs::path& a, const fs::path& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev;
}

TEST(MoveItemTest, MovesAFolderWithinOneFileSystem) {
    testing::TempDir dir;
    makeTree(dir / "Tool.app");
    moveItem(dir / "Tool.app", dir / "Moved.app");
    expectTree(dir / "Moved.app");
    EXPECT_FALSE(fs::exists(dir / "Tool.app"));
}

TEST(MoveItemTest, NeverReplacesWhatIsAtTheDestination) {
    testing::TempDir dir;
    makeTree(dir / "Tool.app");
    // An empty folder is the hard case, since POSIX rename replaces one without an error.
    fs::create_directories(dir / "Taken.app");
    EXPECT_THROW(moveItem(dir / "Tool.app", dir / "Taken.app"), fs::filesystem_error);
    expectTree(dir / "Tool.app");
    EXPECT_TRUE(fs::is_empty(dir / "Taken.app"));
}

TEST(MoveItemTest, MovesAcrossFileSystemsByCopyingWhole) {
    testing::TempDir here;
    const fs::path shm = "/dev/shm";
    if (!fs::is_directory(shm) || onOneDevice(shm, here.path())) {
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    }
    // The process id keeps runs at the same time apart in this shared folder.
    const fs::path there = shm / ("qvn-move-test-" + std::to_string(::getpid()));
    fs::create_directories(there);
    makeTree(there / "Tool.app");

    moveItem(there / "Tool.app", here / "Tool.app");
    expectTree(here / "Tool.app");
    EXPECT_TRUE(fs::is_empty(there)) << "no left-over beside the source";
    // One entry means that no partial copy is left beside the destination.
    EXPECT_EQ(std::distance(fs::directory_iterator(here.path()), fs::directory_iterator()), 1);

    // Back again, onto a place whose folder does not exist: nothing moves.
    EXPECT_THROW(moveItem(here / "Tool.app", there / "missing" / "Tool.app"), fs::filesystem_error);
    expectTree(here / "Tool.app");
    fs::remove_all(there);
}

} // namespace
} // namespace qvn
