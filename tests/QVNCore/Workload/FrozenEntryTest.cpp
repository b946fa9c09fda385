/*
 * Checks the file that keeps the frozen processes of each app, and the test of whether a pid still
 * belongs to the process that was frozen. Loading drops what it cannot use and keeps the rest, and
 * a save that fails throws nothing. A process is matched by its start since boot if that can be
 * compared, otherwise by its recorded wall-clock start, and without a recorded start by the time
 * of the freeze.
 */
#include "QVNCore/Workload/FrozenEntry.hpp"

#include "QVNCore/Support/FileReading.hpp"
#include "support/PlantedFile.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>

namespace qvn {
namespace {

// The temporary stream closes at the end of the statement, so the text is in the file before a
// test loads it. Opening it also empties the file, which lets the cases below share one name.
void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

TEST(FrozenFile, LoadsLenientlyMemberByMember) {
    // The values in braces are the pids, at, memMB, the start times, the boot and the starts since
    // boot. A single unusable pid drops the whole entry, while an unusable at or memMB becomes 0
    // and an empty list of pids is kept. 4294967296 is 2^32 and would turn into pid 0 if it were
    // cut to 32 bits.
    const struct {
        const char* name;
        std::string text;
        FrozenApps expected;
    } cases[] = {
        {"pids alone", R"({"X": {"pids": [12, 13]}})", {{"X", {{12, 13}, 0, 0}}}},
        {"all members", R"({"X": {"pids": [12], "at": 1765000000123, "memMB": 512}})",
         {{"X", {{12}, 1765000000123, 512}}}},
        {"pids as text", R"({"X": {"pids": "12"}})", {}},
        {"no pids", R"({"X": {"at": 5}, "Y": {"pids": []}})", {{"Y", {{}, 0, 0}}}},
        {"a pid beyond 32 bits", R"({"X": {"pids": [4294967296]}, "Y": {"pids": [7]}})", {{"Y", {{7}, 0, 0}}}},
        {"a fractional pid", R"({"X": {"pids": [12.5]}})", {}},
        {"a pid that is not a number", R"({"X": {"pids": [12, null]}})", {}},
        {"at and memMB that are not integers", R"({"X": {"pids": [12], "at": 1e300, "memMB": "big"}})",
         {{"X", {{12}, 0, 0}}}},
        {"an entry that is not an object", R"({"X": [12], "Y": {"pids": [7]}})", {{"Y", {{7}, 0, 0}}}},
        {"a list at the top", R"([{"pids": [12]}])", {}},
        {"start times", R"({"X": {"pids": [12, 13], "at": 5, "started": {"12": 1765000000123456, "13": 7}}})",
         {{"X", {{12, 13}, 5, 0, {{12, 1765000000123456}, {13, 7}}}}}},
        {"start times that are not integers or not of a listed pid",
         R"({"X": {"pids": [12, 13], "started": {"12": "soon", "13": 1.5, "14": 5, "x": 1, "13x": 2}}})",
         {{"X", {{12, 13}, 0, 0}}}},
        {"start times that are not an object", R"({"X": {"pids": [12], "started": [1]}})", {{"X", {{12}, 0, 0}}}},
        {"starts since boot", R"({"X": {"pids": [12, 13], "boot": "b1", "startedSinceBoot": {"12": 90, "14": 5}}})",
         {{"X", {{12, 13}, 0, 0, {}, "b1", {{12, 90}}}}}},
        {"starts since boot without a boot", R"({"X": {"pids": [12], "boot": 7, "startedSinceBoot": {"12": 90}}})",
         {{"X", {{12}, 0, 0}}}},
        {"not JSON", "{\"X\": ", {}},
    };
    const testing::TempDir folder;
    // Start times are dropped one at a time: "14" is not a listed pid, and "13x" must not pass for
    // 13. Starts since boot need a boot given as text, because the numbers mean nothing without
    // the boot they count from.
    for (const auto& c : cases) {
        write(folder / "frozen.json", c.text);
        EXPECT_EQ(loadFrozen(folder / "frozen.json"), c.expected) << c.name;
    }
    EXPECT_TRUE(loadFrozen(folder / "absent.json").empty());
}

TEST(FrozenFile, SavesPrettySortedAndReadsBack) {
    const testing::TempDir folder;
    // The config folder does not exist yet, so the save has to create it.
    const auto file = folder / "config" / "frozen.json";
    // Zed is given first but written second, as the names are sorted. Alpha shows that at and
    // memMB are written even when 0, while an empty boot and empty start times are left out.
    const FrozenApps apps{{"Zed", {{40, 41}, 1765000000123, 512, {{40, 1764999000123456}}, "b1", {{40, 5123}}}},
                          {"Alpha", {{7}, 0, 0}}};
    saveFrozen(apps, file);
    EXPECT_EQ(readWholeFile(file), R"({
  "Alpha": {
    "at": 0,
    "memMB": 0,
    "pids": [
      7
    ]
  },
  "Zed": {
    "at": 1765000000123,
    "boot": "b1",
    "memMB": 512,
    "pids": [
      40,
      41
    ],
    "started": {
      "40": 1764999000123456
    },
    "startedSinceBoot": {
      "40": 5123
    }
  }
}
)");
    EXPECT_EQ(loadFrozen(file), apps);

    // Saving nothing still rewrites the file, otherwise the earlier entries would come back at the
    // next load.
    saveFrozen({}, file);
    EXPECT_EQ(readWholeFile(file), "{}\n");
}

// Sets just the pid and the two starts; nullopt stands for a start that is not known.
ProcessRecord startedAs(pid_t pid, std::optional<FrozenEntry::Instant> startedAt,
                        std::optional<std::uint64_t> sinceBoot = std::nullopt) {
    ProcessRecord record;
    record.pid = pid;
    record.startedAt = startedAt;
    record.startedSinceBoot = sinceBoot;
    return record;
}

// A pid passes to another process once its own has ended; after a reboot,
// the file names whatever the new boot gave those numbers. A step of the
// wall clock moves the start the system reads for the same process, but not
// its start since boot.
TEST(FrozenEntry, TellsTheFrozenProcessFromOneThatTookItsPidSince) {
    using Instant = FrozenEntry::Instant;
    const Instant frozen = Instant{} + std::chrono::seconds(1765000000);
    const Instant started = frozen - std::chrono::hours(1);
    // What the same process would show after the wall clock was set forward by a second.
    const Instant stepped = started + std::chrono::seconds(1);
    const auto milliseconds = [](Instant instant) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(instant.time_since_epoch()).count();
    };
    // Pid 12 has a recorded start and pid 13 has none, so this entry serves both ways of matching.
    const FrozenEntry withStarts{{12, 13}, milliseconds(frozen), 0, {{12, FrozenEntry::microsecondsOf(started)}}};
    FrozenEntry sinceBoot = withStarts;
    sinceBoot.boot = "boot-1";
    sinceBoot.startedSinceBoot = {{12, 5000}};
    const FrozenEntry written{{12}, milliseconds(frozen), 0}; // before start times were kept
    // With at 0 there is no time of freeze to compare a start with, so the answer has to be no.
    const FrozenEntry timeless{{12}, 0, 0};
    // With boot-1 on both sides the start since boot decides: 5000 matches despite the stepped
    // clock, and 5001 fails at the same wall time. Under boot-2 even 5000 fails, though the wall
    // clock agrees. Without a recorded start, one an hour before the freeze passes and one a
    // second before it does not, so the comparison keeps a margin.
    const struct {
        const char* name;
        // A reference, so the entries above have to outlive the table.
        const FrozenEntry& entry;
        ProcessRecord now;
        const char* boot;
        bool recorded;
    } cases[] = {
        {"the same start", withStarts, startedAs(12, started), "boot-1", true},
        {"a start a microsecond later", withStarts, startedAs(12, started + std::chrono::microseconds(1)), "", false},
        {"a start that cannot be read", withStarts, startedAs(12, std::nullopt), "", false},
        {"a pid the entry does not list", withStarts, startedAs(14, started), "", false},
        {"a listed pid without a start, started long before the freeze", withStarts, startedAs(13, started), "",
         true},
        {"the same start since boot after a clock step", sinceBoot, startedAs(12, stepped, 5000), "boot-1", true},
        {"another start since boot at the same wall time", sinceBoot, startedAs(12, started, 5001), "boot-1", false},
        {"the same start since boot of another boot", sinceBoot, startedAs(12, started, 5000), "boot-2", false},
        {"the boot unknown now: the wall clock decides", sinceBoot, startedAs(12, stepped, 5000), "", false},
        {"no start since boot now: the wall clock decides", sinceBoot, startedAs(12, started), "boot-1", true},
        {"an old entry, started long before the freeze", written, startedAs(12, started), "", true},
        {"an old entry, started a second before the freeze", written,
         startedAs(12, frozen - std::chrono::seconds(1)), "", false},
        {"an old entry, started after the freeze", written, startedAs(12, frozen + std::chrono::seconds(1)), "",
         false},
        {"an old entry without a time", timeless, startedAs(12, started), "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.entry.recorded(c.now.pid, c.now, c.boot), c.recorded) << c.name;
    }
}

TEST(FrozenFile, AFailedSaveIsIgnored) {
    const testing::TempDir folder;
    // With a file in place of the parent folder, the folder cannot be created whatever rights the
    // account has, so the save fails for root too.
    write(folder / "blocker", "a file where the folder should be");
    EXPECT_NO_THROW(saveFrozen({{"X", {{12}, 0, 0}}}, folder / "blocker" / "frozen.json"));
}

TEST(FrozenFile, WhatIsNotARegularFileReadsAsNothingFrozenAndASaveReplacesIt) {
    for (const auto& planted : testing::kNotRegularFiles) {
        SCOPED_TRACE(planted.name);
        testing::TempDir dir;
        const auto location = dir / "frozen.json";
        testing::plant(location, planted.kind);
        // Opening a FIFO for reading normally waits until someone opens it for writing, so a load
        // that did a plain open could hang here.
        EXPECT_TRUE(testing::finishesWithoutAWriter(location, [&] { EXPECT_TRUE(loadFrozen(location).empty()); }));
        // A file cannot be renamed over a folder, so the replacing save is tried for the other
        // kinds alone.
        if (planted.kind == testing::Planted::folder) continue;
        saveFrozen({{"Stuck", {{100}, 1, 1}}}, location);
        EXPECT_EQ(loadFrozen(location), (FrozenApps{{"Stuck", {{100}, 1, 1}}}));
    }
}

} // namespace
} // namespace qvn
