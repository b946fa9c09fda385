#include "QVNCore/Workload/FrozenEntry.hpp"

#include "QVNCore/Support/FileReading.hpp"
#include "support/PlantedFile.hpp"
#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace qvn {
namespace {

void write(const std::filesystem::path& file, const std::string& text) {
    std::ofstream(file) << text;
}

TEST(FrozenFile, LoadsLenientlyMemberByMember) {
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
        {"not JSON", "{\"X\": ", {}},
    };
    const testing::TempDir folder;
    for (const auto& c : cases) {
        write(folder / "frozen.json", c.text);
        EXPECT_EQ(loadFrozen(folder / "frozen.json"), c.expected) << c.name;
    }
    EXPECT_TRUE(loadFrozen(folder / "absent.json").empty());
}

TEST(FrozenFile, SavesPrettySortedAndReadsBack) {
    const testing::TempDir folder;
    const auto file = folder / "config" / "frozen.json";
    const FrozenApps apps{{"Zed", {{40, 41}, 1765000000123, 512}}, {"Alpha", {{7}, 0, 0}}};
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
    "memMB": 512,
    "pids": [
      40,
      41
    ]
  }
}
)");
    EXPECT_EQ(loadFrozen(file), apps);

    saveFrozen({}, file);
    EXPECT_EQ(readWholeFile(file), "{}\n");
}

TEST(FrozenFile, AFailedSaveIsIgnored) {
    const testing::TempDir folder;
    write(folder / "blocker", "a file where the folder should be");
    EXPECT_NO_THROW(saveFrozen({{"X", {{12}, 0, 0}}}, folder / "blocker" / "frozen.json"));
}

TEST(FrozenFile, WhatIsNotARegularFileReadsAsNothingFrozenAndASaveReplacesIt) {
    for (const auto& planted : testing::kNotRegularFiles) {
        SCOPED_TRACE(planted.name);
        testing::TempDir dir;
        const auto location = dir / "frozen.json";
        testing::plant(location, planted.kind);
        EXPECT_TRUE(testing::finishesWithoutAWriter(location, [&] { EXPECT_TRUE(loadFrozen(location).empty()); }));
        if (planted.kind == testing::Planted::folder) continue;
        saveFrozen({{"Stuck", {{100}, 1, 1}}}, location);
        EXPECT_EQ(loadFrozen(location), (FrozenApps{{"Stuck", {{100}, 1, 1}}}));
    }
}

} // namespace
} // namespace qvn
