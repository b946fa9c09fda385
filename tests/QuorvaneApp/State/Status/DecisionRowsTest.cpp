/*
 * Checks how entries of the decision log become display rows: the joined detail text, the actor's
 * colour, the time of day and the choice of the newest entries. The first three tests build their
 * entries in memory, while the last one writes a real log in a temporary folder and reads it back.
 * The time format is handed to the rows as a function, so a test can fix locale and zone and get
 * the same text on any machine.
 */
#include "QuorvaneApp/State/Status/DecisionRows.hpp"

#include "support/TempDir.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace qvn {
namespace {

// Time, actor and action are fixed because the cases vary only the four fields that make up the
// detail.
DecisionEntry entry(std::optional<std::string> intent, std::optional<std::string> state,
                    std::optional<std::string> reason, std::optional<std::int64_t> holders) {
    return {1700000000, "agent", "lease.acquire", std::move(intent), std::move(state), std::move(reason), holders};
}

TEST(DecisionRows, TheDetailJoinsWhatIsPresentAndNotEmpty) {
    struct Case {
        DecisionEntry entry;
        const char* detail;
    };
    // The intent gets a prefix and the holders a unit, with the singular for exactly 1. An empty
    // string is skipped together with its separator, just like a missing one, but a holder count
    // of 0 is present and therefore shown.
    const Case cases[] = {
        {entry("build-42", "running", "cargo build", 2), "intent build-42 · running · cargo build · 2 holders"},
        {entry(std::nullopt, std::nullopt, "manual", std::nullopt), "manual"},
        {entry("", "", "", std::nullopt), ""},
        {entry(std::nullopt, std::nullopt, std::nullopt, std::nullopt), ""},
        {entry(std::nullopt, std::nullopt, std::nullopt, 0), "0 holders"},
        {entry(std::nullopt, std::nullopt, std::nullopt, 1), "1 holder"},
        {entry("", "waiting_user", std::nullopt, 2), "waiting_user · 2 holders"},
    };
    for (const Case& each : cases) EXPECT_EQ(decisionDetail(each.entry), each.detail) << each.detail;
}

TEST(DecisionRows, OnlyTheExactActorsGetTheirColours) {
    struct Case {
        const char* actor;
        Srgb colour;
    };
    // The match is on the whole word and its case, so "User" and "agents" get the same slate as an
    // unknown actor.
    for (const Case& each : {Case{"user", palette::amber}, Case{"agent", palette::teal}, Case{"User", palette::slate},
                             Case{"agents", palette::slate}, Case{"", palette::slate}, Case{"scheduler", palette::slate}}) {
        EXPECT_EQ(actorColour(each.actor), each.colour) << each.actor;
    }
}

TEST(DecisionRows, RowsKeepTheGivenOrderAndShowTheTimeOfDayOnly) {
    // The stamps are exactly 86400 seconds apart, so both rows must read 22:23:07.
    const std::vector<DecisionEntry> newestFirst{
        {1700000587, "user", "sleep.now", std::nullopt, std::nullopt, "manual", std::nullopt},
        // A day earlier.
        {1699914187, "agent", "lease.acquire", "t1", std::nullopt, std::nullopt, 1},
    };
    const TimeOfDayFormat utc = [](std::int64_t seconds) { return timeOfDayText(seconds, "zh_Hans", "UTC"); };
    EXPECT_EQ(decisionRows(newestFirst, utc),
              (std::vector<DecisionRow>{{"22:23:07", "user", palette::amber, "sleep.now", "manual"},
                                        {"22:23:07", "agent", palette::teal, "lease.acquire", "intent t1 · 1 holder"}}));
}

TEST(DecisionRows, TheSheetGetsTheNewestFiftyNewestFirst) {
    const testing::TempDir folder;
    DecisionLog log(folder.path() / "decisions.jsonl");
    EXPECT_TRUE(newestDecisions(log).empty()) << "no file yet";
    // Each entry carries its number as its time, so the newest fifty of sixty run from 60 down to
    // 11.
    for (int i = 1; i <= 60; ++i) log.append({i, "agent", "lease.acquire", std::nullopt, std::nullopt, std::nullopt, i});
    const std::vector<DecisionEntry> shown = newestDecisions(log);
    ASSERT_EQ(shown.size(), 50u);
    EXPECT_EQ(shown.front().ts, 60);
    EXPECT_EQ(shown.back().ts, 11);

    // Opening the stream truncates the file, so this one invalid line replaces all sixty entries.
    // The reader must then return an empty list instead of throwing.
    std::ofstream(log.url().path()) << "not json\n";
    EXPECT_TRUE(newestDecisions(log).empty()) << "unreadable";
}

} // namespace
} // namespace qvn
