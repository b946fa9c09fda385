/*
 * Runs the disk cleanup service against a fixture's home folder filled with real files, links and
 * shell scripts. Scans go through a manually driven executor and yield sorted rows, while
 * deletions run directly and either return the measured size or throw a CleanupError. Scripts put
 * in place of the measuring command let the tests provoke hangs, bad output and folder swaps at a
 * chosen moment. The last tests check size formatting and the purge command, the latter with a
 * fake runner so that no administrator prompt appears.
 */
#include "QVNCore/Services/DiskCleanup.hpp"

#include "QVNCore/Async/Detached.hpp"
#include "QVNCore/Async/ManualExecutor.hpp"
#include "support/PlatformFixture.hpp"
#include "support/ProcessWait.hpp"
#include "support/TempDir.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <variant>

#include <fcntl.h>
#include <stdio.h>

namespace qvn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::Field;

// The size is in KiB. The temporary stream is flushed and closed at the end of its statement, so
// the data is on the file before anything measures it.
void writeFile(const fs::path& path, std::size_t kib) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << std::string(kib * 1024, 'x');
}

// Unlike writeFile this makes no parent folder, so the target folder must exist. The stream is
// closed before the mode changes, which matters because Linux refuses to execute a file still open
// for writing.
void writeScript(const fs::path& path, const std::string& body) {
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
}

std::vector<std::string> ids(const std::vector<CleanupItem>& items) {
    std::vector<std::string> result;
    for (const auto& item : items) result.push_back(item.id);
    return result;
}

// Each test gets its own executor, and scan and deleteError wrap the two operations so that a test
// body deals with plain values.
class DiskCleanupTest : public testing::PlatformFixture {
protected:
    // Starts the coroutine and then drives the executor on this thread until it finishes, for at
    // most 60 seconds. The expectation is non-fatal because a fatal one can't be used in a
    // function that returns a value.
    std::vector<CleanupItem> scan(const DiskUsageMeter& usage = {}) {
        const auto handle = spawn(executor_, DiskCleanup::scan(executor_, home(), DiskCleanup::candidates(), usage));
        EXPECT_TRUE(executor_.runUntil([&] { return handle.isDone(); }, 60s));
        return handle.result();
    }

    // Turns the expected exception into a value to compare. Exceptions of other types pass through
    // and fail the test by themselves.
    CleanupError deleteError(std::string_view id) {
        try {
            DiskCleanup::deleteItem(id, home());
        } catch (const CleanupError& error) {
            return error;
        }
        // ADD_FAILURE records the failure but does not leave the function, so a placeholder error
        // still has to be returned.
        ADD_FAILURE() << "deleting " << id << " succeeded";
        return CleanupError::failed("");
    }

    ManualExecutor executor_;
};

TEST_F(DiskCleanupTest, CatalogueRowsAndExpansion) {
    const auto& catalogue = DiskCleanup::candidates();
    ASSERT_EQ(catalogue.size(), 13U);
    EXPECT_EQ(std::count_if(catalogue.begin(), catalogue.end(), [](const auto& row) { return row.cleanable(); }), 6);
    EXPECT_EQ(catalogue.front().name, "WeChat (\xE5\xBE\xAE\xE4\xBF\xA1 cache & downloads)");
    // The last two fields differ here: the row measures ~/.npm as a whole but cleans just the
    // _cacache folder inside it. The deletion tests below rely on that split.
    EXPECT_EQ(catalogue[9], (CleanupCandidate{"npm", "npm cache", "~/.npm", "~/.npm/_cacache"}));

    // A leading "~/" is what gets replaced. A bare "~" and the "~user" form stay as written, as do
    // absolute paths.
    EXPECT_EQ(DiskCleanup::expand("~/Library/Caches", "/h"), fs::path("/h/Library/Caches"));
    EXPECT_EQ(DiskCleanup::expand("~", "/h"), fs::path("~"));
    EXPECT_EQ(DiskCleanup::expand("~user/x", "/h"), fs::path("~user/x"));
    EXPECT_EQ(DiskCleanup::expand("/abs/x", "/h"), fs::path("/abs/x"));
}

// Catalogue rows whose folder does not exist are dropped rather than listed with a size of zero.
TEST_F(DiskCleanupTest, HomeWithoutCatalogueFoldersScansToNothing) { EXPECT_TRUE(scan().empty()); }

// du counts whole blocks and the folders themselves, so a size is at least
// the data written and only a little more.
TEST_F(DiskCleanupTest, ScanMeasuresExistingFoldersLargestFirst) {
    // The two .npm files add up to 800 KiB, which shows that the scan measures the whole folder
    // and not just its cleanable part.
    writeFile(home() / ".npm/_cacache/blob", 300);
    writeFile(home() / ".npm/other", 500);
    writeFile(home() / "Library/Caches/some.app/data", 120);
    writeFile(home() / ".colima/disk", 40);

    const auto items = scan();

    // This has to be fatal: the loop below indexes the three expected rows by position and would
    // run past them if the scan returned more.
    ASSERT_THAT(ids(items), ElementsAre("npm", "caches", "colima"));
    const struct { std::int64_t data; bool cleanable; fs::path path; } expected[] = {
        {800, true, home() / ".npm"}, {120, true, home() / "Library/Caches"}, {40, false, home() / ".colima"}};
    for (std::size_t index = 0; index < items.size(); ++index) {
        EXPECT_GE(items[index].kb, expected[index].data) << items[index].id;
        // 64 KiB is the slack allowed for block rounding and for the folders' own blocks.
        EXPECT_LT(items[index].kb, expected[index].data + 64) << items[index].id;
        EXPECT_EQ(items[index].cleanable, expected[index].cleanable) << items[index].id;
        EXPECT_EQ(items[index].path, expected[index].path.string());
        EXPECT_EQ(items[index].size(), DiskCleanup::format(items[index].kb));
    }
}

// One measuring command stands in for du: it hangs on one folder, fails on
// another and prints no number for a third; those rows are left out, and
// the hanging one leaves no process behind.
TEST_F(DiskCleanupTest, RowsWhoseMeasurementFailsAreLeftOut) {
    for (const char* folder : {".colima", ".ollama", ".cache/pip", "Library/pnpm", ".npm"}) {
        fs::create_directories(home() / folder);
    }
    const fs::path pids = home() / "hanging.pids";
    // The folder arrives as the second argument. The .colima branch writes down the shell's own
    // pid and that of its background sleep, then waits, so there are two processes to get rid of.
    // The "+7" row checks that a leading plus sign is accepted from real command output too.
    writeScript(home() / "fake-du", "case \"$2\" in\n"
                                    "  */.colima) echo $$ >> '" + pids.string() + "'; sleep 300 & echo $! >> '" +
                                        pids.string() + "'; wait ;;\n"
                                    "  */.ollama) echo 'du: cannot read' >&2; exit 1 ;;\n"
                                    "  */pip) echo 'no number here' ;;\n"
                                    "  */pnpm) printf '+7\\t%s\\n' \"$2\" ;;\n"
                                    "  *) printf '12\\t%s\\n' \"$2\" ;;\n"
                                    "esac\n");

    // The 2.0 limit is what ends the hanging branch; its sleep of 300 seconds would otherwise
    // outlast the 60 seconds that scan allows.
    const auto items = scan(DiskUsageMeter{(home() / "fake-du").string(), 2.0});

    // Npm reports 12 and pnpm 7, hence this order. The rows that hang, exit with 1 or print text
    // are absent, and none of them spoils the others.
    EXPECT_THAT(ids(items), ElementsAre("npm", "pnpm"));
    std::ifstream pidFile(pids);
    std::vector<pid_t> hanging;
    for (pid_t pid = 0; pidFile >> pid;) hanging.push_back(pid);
    // Without this count an empty pid file would let the loop below pass without checking
    // anything.
    ASSERT_EQ(hanging.size(), 2U);
    // Both the shell and its sleep must go, so stopping just the direct child would not be enough.
    // The check waits because a process may take a moment to disappear after being killed.
    for (const pid_t pid : hanging) EXPECT_TRUE(testing::waitUntilGone(pid, testing::kHangLimit)) << pid;
}

TEST_F(DiskCleanupTest, AtMostFourMeasurementsRunAtOnce) {
    // Six folders are two more than the limit, so some measurements have to queue.
    for (const char* folder : {".colima", ".ollama", ".cache/pip", "Library/pnpm", ".npm", "Library/Caches"}) {
        fs::create_directories(home() / folder);
    }
    const fs::path running = home() / "running";
    const fs::path counts = home() / "counts";
    fs::create_directories(running);
    // Each run marks itself with a file named after its pid, sleeps so that concurrent runs
    // overlap, counts the marks and removes its own before it ends. A count can therefore not
    // exceed the number of scripts running at that moment. The final echo supplies a valid size,
    // so the row is kept.
    writeScript(home() / "fake-du", "touch '" + running.string() + "'/$$; sleep 0.5\n"
                                    "ls '" + running.string() + "' | wc -l >> '" + counts.string() + "'\n"
                                    "rm '" + running.string() + "'/$$; echo 1\n");

    EXPECT_EQ(scan(DiskUsageMeter{(home() / "fake-du").string(), 30.0}).size(), 6U);

    std::ifstream countFile(counts);
    int most = 0;
    for (int count = 0; countFile >> count;) most = std::max(most, count);
    // The lower bound catches an empty counts file, for which most would stay 0 and meet the upper
    // bound without any evidence.
    EXPECT_GE(most, 1);
    EXPECT_LE(most, 4);
}

// Leading blanks are skipped and one sign is allowed, after which the whole first piece must be a
// number: "12 x" style input gives 12, but "12k x" gives nothing. Twenty nines overflow 64 bits
// and are rejected rather than clamped.
TEST(DiskUsageOutput, FirstPieceAsASignedDecimal) {
    const struct { std::string output; std::optional<std::int64_t> kb; } cases[] = {
        {"4096\t/home/x\n", 4096}, {"  +12 x", 12}, {"-3", -3}, {"+-3", std::nullopt},
        {"", std::nullopt}, {"\n", std::nullopt}, {"12k x", std::nullopt}, {"x 12", std::nullopt},
        {"99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(parseDiskUsageKB(c.output), c.kb) << c.output;
}

TEST_F(DiskCleanupTest, DeletingNpmRemovesOnlyItsCacache) {
    writeFile(home() / ".npm/_cacache/blob", 100);
    writeFile(home() / ".npm/keep", 1);
    // Measured beforehand because the folder is gone afterwards. The value returned by the
    // deletion must equal this independent measurement of the cleaned folder, not of ~/.npm.
    const auto measured = DiskUsageMeter{}.kb(home() / ".npm/_cacache");

    EXPECT_EQ(DiskCleanup::deleteItem("npm", home()), measured.value());

    EXPECT_FALSE(fs::exists(home() / ".npm/_cacache"));
    EXPECT_TRUE(fs::exists(home() / ".npm/keep"));
}

TEST_F(DiskCleanupTest, DeletingCachesRemovesTheWholeFolder) {
    writeFile(home() / "Library/Caches/a/b", 64);
    const auto measured = DiskUsageMeter{}.kb(home() / "Library/Caches");

    // Here the cleaned folder itself disappears, while its parent Library must stay.
    EXPECT_EQ(DiskCleanup::deleteItem("caches", home()), measured.value());

    EXPECT_FALSE(fs::exists(home() / "Library/Caches"));
    EXPECT_TRUE(fs::exists(home() / "Library"));
}

TEST_F(DiskCleanupTest, MissingCleanFolderFailsWithTheFileSystemsText) {
    // The row's own folder exists but _cacache does not. That counts as a failure carrying the
    // system's message, not as a successful deletion of nothing.
    fs::create_directories(home() / ".npm");
    EXPECT_EQ(deleteError("npm"), CleanupError::failed("No such file or directory"));
}

TEST_F(DiskCleanupTest, RowsOutsideTheCleanableSixAreRefusedUntouched) {
    writeFile(home() / "Library/Containers/com.tencent.xinWeChat/data", 1);
    // Ids are matched exactly, so "NPM" is not "npm". Known rows that may not be cleaned and ids
    // that don't exist get the same answer.
    for (const char* id : {"wechat", "ollama", "NPM", "", "nothing"}) {
        const auto error = deleteError(id);
        EXPECT_EQ(error, CleanupError::unknownCandidate()) << id;
        EXPECT_STREQ(error.what(), "Not a cleanable cache.");
    }
    EXPECT_TRUE(fs::exists(home() / "Library/Containers/com.tencent.xinWeChat/data"));
}

TEST_F(DiskCleanupTest, PlantedLinkIsRemovedAndItsTargetKept) {
    writeFile(home() / "Documents/marker", 1);
    fs::create_directories(home() / ".npm");
    // The link sits exactly at the clean path and points to another folder inside the home folder,
    // so it passes the outside check and is itself the thing to remove.
    fs::create_directory_symlink(home() / "Documents", home() / ".npm/_cacache");

    DiskCleanup::deleteItem("npm", home());

    // symlink_status looks at the link itself. Plain exists would follow it and would also report
    // false for a link left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(home() / ".npm/_cacache")));
    EXPECT_TRUE(fs::exists(home() / "Documents/marker"));
}

TEST_F(DiskCleanupTest, LinkedFolderInsideTheCleanFolderIsNotDescended) {
    writeFile(home() / "Documents/marker", 1);
    writeFile(home() / "Library/Caches/data", 1);
    // This link lies below the clean folder, so it is met during the recursive removal, which must
    // unlink it instead of entering it.
    fs::create_directory_symlink(home() / "Documents", home() / "Library/Caches/docs");

    DiskCleanup::deleteItem("caches", home());

    EXPECT_FALSE(fs::exists(home() / "Library/Caches"));
    EXPECT_TRUE(fs::exists(home() / "Documents/marker"));
}

TEST_F(DiskCleanupTest, LinksLeadingOutOfTheHomeFolderAreRefused) {
    const testing::TempDir outside;
    writeFile(outside / "marker", 1);
    fs::create_directories(home() / ".cache");
    // Three ways to leave the permitted area: pip's clean folder is itself a link outside, caches
    // has a parent that is one, and npm's link resolves to the home folder itself, which must not
    // count as lying inside it.
    fs::create_directory_symlink(outside.path(), home() / ".cache/pip");
    fs::create_directory_symlink(outside.path(), home() / "Library");
    fs::create_directories(home() / ".npm");
    fs::create_directory_symlink(home(), home() / ".npm/_cacache");

    for (const char* id : {"pip", "caches", "npm"}) {
        const auto error = deleteError(id);
        EXPECT_EQ(error, CleanupError::outsideHome()) << id;
        EXPECT_STREQ(error.what(), "Refusing to delete outside your home folder.");
    }
    // A refusal has to come before any removal, so the links are still in place as well as the
    // outside file.
    EXPECT_TRUE(fs::exists(outside / "marker"));
    EXPECT_TRUE(fs::is_symlink(home() / ".cache/pip"));
    EXPECT_TRUE(fs::is_symlink(home() / ".npm/_cacache"));
}

// A measuring command that swaps a folder above the clean path for a link
// to an outside folder holding the same names, then reports a size: the
// deletion that follows removes nothing there and says why.
TEST_F(DiskCleanupTest, FolderSwappedForALinkWhileMeasuringIsRefused) {
    // The swapped folder is the direct parent of the cleaned one, except for brew, where it lies
    // two levels up. A check of the immediate parent alone would miss that case.
    const struct { const char* id; const char* swapped; const char* cleaned; } cases[] = {
        {"pip", ".cache", "pip"}, {"npm", ".npm", "_cacache"},
        {"caches", "Library", "Caches"}, {"brew", "Library", "Caches/Homebrew"},
    };
    for (const auto& c : cases) {
        const testing::TempDir outside;
        // The outside folder repeats the cleaned path, so a removal that simply walked the path
        // again would find something to delete.
        writeFile(outside / c.cleaned / "marker", 1);
        writeFile(home() / c.swapped / c.cleaned / "data", 1);
        const fs::path swapped = home() / c.swapped;
        // Measuring takes place inside deleteItem, which puts the swap after the path was first
        // resolved and before the removal. Printing 12 makes the measurement succeed, so a failed
        // measurement can't be what stops the deletion.
        writeScript(home() / "swapping-du", "mv '" + swapped.string() + "' '" + swapped.string() + ".moved'\n"
                                            "ln -s '" + outside.path().string() + "' '" + swapped.string() + "'\n"
                                            "echo 12\n");

        try {
            DiskCleanup::deleteItem(c.id, home(), DiskUsageMeter{(home() / "swapping-du").string()});
            ADD_FAILURE() << c.id << " was deleted through the link";
        } catch (const CleanupError& error) {
            EXPECT_EQ(error, CleanupError::outsideHome()) << c.id << ": " << error.what();
        }
        EXPECT_TRUE(fs::exists(outside / c.cleaned / "marker")) << c.id;
        // The genuine folder, now under its new name, must keep its data as well.
        EXPECT_TRUE(fs::exists(home() / (std::string(c.swapped) + ".moved") / c.cleaned / "data")) << c.id;
        // Caches and brew both use Library, so the link and the moved folder have to go before the
        // next case. If Library.moved remained, mv would put the folder inside it instead of
        // renaming it.
        fs::remove(swapped);
        fs::remove_all(home() / (std::string(c.swapped) + ".moved"));
    }
}

// The real measurement of a large cache while another thread keeps
// exchanging ~/.cache with a link to an outside folder: whenever the
// exchange lands between resolving and removing, the deletion is refused;
// in no round does anything outside go.
TEST_F(DiskCleanupTest, RacingLinkSwapsNeverReachOutside) {
    const testing::TempDir outside;
    for (int file = 0; file < 20; ++file) writeFile(outside / "pip" / ("marker" + std::to_string(file)), 1);
    const fs::path cache = home() / ".cache";
    const fs::path link = home() / ".cache-link";
    fs::create_directory_symlink(outside.path(), link);
    fs::create_directories(cache);

    int refused = 0;
    for (int round = 0; round < 8; ++round) {
        // The previous round may have stopped with the link under the .cache name. It is exchanged
        // back first, since filling it now would write into the outside folder.
        if (fs::is_symlink(cache)) {
            ASSERT_EQ(::renameat2(AT_FDCWD, cache.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE), 0);
        }
        // Four hundred small files make measuring and removing take long enough for exchanges to
        // land in between.
        for (int folder = 0; folder < 20; ++folder) {
            const fs::path filled = cache / "pip" / std::to_string(folder);
            fs::create_directories(filled);
            for (int file = 0; file < 20; ++file) std::ofstream(filled / std::to_string(file)) << "x";
        }
        {
            // RENAME_EXCHANGE swaps both names atomically, so neither is missing at any moment.
            // The enclosing block matters: leaving it destroys the jthread, which requests a stop
            // and joins, so the checks below run with no exchange in progress.
            const std::jthread swapper([&](const std::stop_token& stop) {
                while (!stop.stop_requested()) {
                    ::renameat2(AT_FDCWD, cache.c_str(), AT_FDCWD, link.c_str(), RENAME_EXCHANGE);
                }
            });
            // A round may succeed or be refused depending on timing, and both are accepted. A
            // CleanupError must, however, be the outside one.
            try {
                DiskCleanup::deleteItem("pip", home());
            } catch (const CleanupError& error) {
                EXPECT_EQ(error, CleanupError::outsideHome()) << round << ": " << error.what();
                ++refused;
            }
        }
        for (int file = 0; file < 20; ++file) {
            ASSERT_TRUE(fs::exists(outside / "pip" / ("marker" + std::to_string(file)))) << round;
        }
    }
    // Recorded instead of asserted, because the number of refusals depends on scheduling.
    RecordProperty("refused", refused);
}

TEST(DiskCleanupFormat, OneDecimalAboveAKibibyteThousand) {
    // The unit is picked before rounding: 1,048,575 KB is still below the GB threshold, so it
    // shows as 1024.0 MB, and one more KB gives 1.0 GB. Negative values stay in KB.
    const struct { std::int64_t kb; const char* text; } cases[] = {
        {-5, "-5 KB"}, {0, "0 KB"}, {1023, "1023 KB"}, {1024, "1.0 MB"}, {1536, "1.5 MB"},
        {1'048'575, "1024.0 MB"}, {1'048'576, "1.0 GB"}, {5'347'737, "5.1 GB"},
    };
    for (const auto& c : cases) EXPECT_EQ(DiskCleanup::format(c.kb), c.text) << c.kb;
}

// Stands in for the process runner: it either returns a prepared output or, when given a string,
// throws it as a launch failure.
class FakeRunner : public MergedOutputRunning {
public:
    explicit FakeRunner(std::variant<MergedOutput, std::string> answer) : answer_(std::move(answer)) {}
    MergedOutput run(const std::string& executable, const std::vector<std::string>& arguments) const override {
        // The executable and its arguments go into one flat list, so a single comparison covers
        // the whole command and also reveals a second call. The list is mutable because run is
        // const.
        calls.push_back(executable);
        calls.insert(calls.end(), arguments.begin(), arguments.end());
        if (const auto* launchError = std::get_if<std::string>(&answer_)) throw std::runtime_error(*launchError);
        return std::get<MergedOutput>(answer_);
    }
    mutable std::vector<std::string> calls;

private:
    std::variant<MergedOutput, std::string> answer_;
};

TEST(DiskCleanupPurge, AnswersFromTheAdministratorScript) {
    // Exit status 0 returns the output untrimmed, even when empty. Another status turns the output
    // into the error text, with "purge failed" filling in for silence, and a launch exception
    // contributes its own message.
    const struct { std::string name; std::variant<MergedOutput, std::string> answer; PurgeResult expected; } cases[] = {
        {"approved", MergedOutput{0, " purged \n"}, std::string(" purged \n")},
        {"approved silently", MergedOutput{0, ""}, std::string()},
        {"cancelled", MergedOutput{1, "execution error: User canceled. (-128)\n"},
         CleanupError::failed("execution error: User canceled. (-128)\n")},
        {"failed silently", MergedOutput{2, ""}, CleanupError::failed("purge failed")},
        {"not started", std::string("Could not launch osascript"), CleanupError::failed("Could not launch osascript")},
    };
    for (const auto& c : cases) {
        ManualExecutor executor;
        const FakeRunner runner(c.answer);
        const auto handle = spawn(executor, DiskCleanup::purgeCaches(executor, runner));
        ASSERT_TRUE(executor.runUntil([&] { return handle.isDone(); }));
        EXPECT_EQ(handle.result(), c.expected) << c.name;
        EXPECT_THAT(runner.calls,
                    ElementsAre("/usr/bin/osascript", "-e",
                                R"(do shell script "/usr/sbin/purge" with administrator privileges)"));
    }
}

} // namespace
} // namespace qvn
