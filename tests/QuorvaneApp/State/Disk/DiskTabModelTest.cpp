/*
 * Checks what the disk tab shows for a given sample and list of cleanup items. The warning, card,
 * bar and status line come from static functions of their arguments alone. The model object itself
 * remembers which item awaits confirmation, and rows() combines that with the list it is given.
 * Deleting therefore takes two steps, pressDelete() and then pressConfirm().
 */
#include "QuorvaneApp/State/Disk/DiskTabModel.hpp"

#include <gtest/gtest.h>

namespace qvn {
namespace {

// The disk figures are optional apart from the memory size, so a test can have one known without
// the other.
std::optional<SampleSnapshot> sample(std::int64_t ramMB, std::optional<DiskUsage> disk) {
    SampleSnapshot snapshot;
    snapshot.system.totalRAMMB = ramMB;
    snapshot.system.disk = disk;
    return snapshot;
}

// The label and path are derived from the id, so "ollama" is labelled "ollama cache". The size is
// in KB.
CleanupItem item(std::string id, bool cleanable, std::int64_t kb = 1) {
    return {id, id + " cache", "/home/ada/." + id, kb, cleanable};
}

TEST(DiskTabModel, LowSpaceIsFreeBelowEightyPercentOfMemoryStrictly) {
    struct Case {
        const char* what;
        std::optional<SampleSnapshot> memory;
        bool warns;
    };
    // 16384 MB is 16 GiB, and 80 percent of 16 is 12.8, so 12.7 free warns and exactly 12.8 does
    // not. An unknown memory size or missing disk figures never warn, however little is free.
    const std::vector<Case> cases{
        {"12.7 GB free with 16 GiB", sample(16384, DiskUsage{500, 12.7, 97}), true},
        {"12.8 GB free with 16 GiB, equal", sample(16384, DiskUsage{500, 12.8, 97}), false},
        {"no memory figure", sample(0, DiskUsage{500, 0.1, 100}), false},
        {"no disk figures", sample(16384, std::nullopt), false},
        {"no sample", std::nullopt, false},
    };
    for (const Case& each : cases) EXPECT_EQ(DiskTabModel::lowSpace(each.memory), each.warns) << each.what;
}

TEST(DiskTabModel, UsageCardRoundsLikePrintfAndWaitsWithoutFigures) {
    const auto card = DiskTabModel::usageCard(sample(16384, DiskUsage{994.7, 412.6, 59}));
    ASSERT_TRUE(card);
    EXPECT_EQ(fillArguments(card->freeLine.text, card->freeLine.arguments), "413 GB free of 995 GB");
    EXPECT_EQ(fillArguments(card->usedLine.text, card->usedLine.arguments), "59% used");
    EXPECT_FALSE(DiskTabModel::usageCard(sample(16384, std::nullopt))) << "the waiting line, RAM known or not";
    EXPECT_FALSE(DiskTabModel::usageCard(std::nullopt));
}

TEST(DiskTabModel, BarFillIsTheUsedShareNeverNarrowerThanFour) {
    struct Case {
        std::int64_t pct;
        UsageBarFill expected;
    };
    // On a bar 200 wide, 89 percent fills 178 and 90 percent fills 180, where the flag also
    // switches on. At 0 percent the minimum of 4 applies.
    for (const auto& [pct, expected] : {Case{89, {178, false}}, Case{90, {180, true}}, Case{0, {4, false}},
                                        Case{100, {200, true}}}) {
        EXPECT_EQ(DiskTabModel::usageBarFill(pct, 200), expected) << pct;
    }
}

TEST(DiskTabModel, StatusLineOnlyForAnEmptyList) {
    EXPECT_EQ(DiskTabModel::statusLine({}, true), uiKey("Scanning…"));
    EXPECT_EQ(DiskTabModel::statusLine({}, false), uiKey("No candidates found."));
    // With an item listed there is no status line, even while a scan is running.
    EXPECT_FALSE(DiskTabModel::statusLine({item("npm", true)}, true));
}

TEST(DiskTabModel, RowsShowSizesAndTheirActionAreas) {
    const DiskTabModel model;
    const std::vector<DiskRow> rows =
        model.rows({item("a", true, 1023), item("b", true, 1024), item("ollama", false, 1048576)}, false);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0].size, "1023 KB");
    EXPECT_EQ(rows[1].size, "1.0 MB");
    EXPECT_EQ(rows[2].size, "1.0 GB");
    EXPECT_EQ(rows[2].action, DiskRowAction::openOnly) << "open only: no Delete";
    EXPECT_EQ(rows[2].revealLabel, uiKey("Show %1 in Finder", {"ollama cache"}));
    EXPECT_EQ(rows[0].path, "/home/ada/.a");
    EXPECT_FALSE(model.rows({item("a", true)}, true).front().removeEnabled) << "Delete waits for a scan";
}

TEST(DiskTabModel, OneRowAtATimeWaitsForConfirm) {
    DiskTabModel model;
    const std::vector<CleanupItem> items{item("a", true), item("b", true)};
    // Builds the rows afresh at each call, so it shows the model's state at that moment.
    const auto actions = [&] {
        std::vector<DiskRowAction> shown;
        for (const DiskRow& row : model.rows(items, false)) shown.push_back(row.action);
        return shown;
    };
    model.pressDelete("a");
    // The second press moves the confirmation from a to b; the two are never pending together.
    model.pressDelete("b");
    EXPECT_EQ(actions(), (std::vector{DiskRowAction::remove, DiskRowAction::confirm}));
    model.dismissConfirmation();
    EXPECT_EQ(actions(), (std::vector{DiskRowAction::remove, DiskRowAction::remove}));

    model.pressDelete("b");
    // A list without b has no row to confirm, but the model still remembers b, so the full list
    // shows the confirmation again.
    EXPECT_EQ(model.rows({item("a", true)}, false).front().action, DiskRowAction::remove) << "b dropped by a rescan";
    EXPECT_EQ(actions().back(), DiskRowAction::confirm) << "kept across list changes";
    // Hands back the id to delete and clears the pending state in the same call.
    EXPECT_EQ(model.pressConfirm("b"), "b");
    EXPECT_FALSE(model.confirming()) << "cleared before the deletion starts";
}

} // namespace
} // namespace qvn
