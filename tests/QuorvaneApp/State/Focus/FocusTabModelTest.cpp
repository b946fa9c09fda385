/*
 * Checks the texts, counts and enabled states that the Focus tab shows. A FocusTabModel is built
 * from a FocusSnapshot and asked for its cards and controls, while the static helpers take plain
 * values. The time is an argument to sessionCard, so one snapshot can be viewed before, at and
 * after the end of its session without a clock. Translatable texts are compared as uiKey values
 * with their arguments.
 */
#include "QuorvaneApp/State/Focus/FocusTabModel.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

// A fixed time in seconds that the other times are offset from: kNow + 1500 is 25 minutes later.
constexpr double kNow = 1'800'000'000;

// Numbers the ids from 0, so they are distinct and the set has exactly count entries. Different
// stems keep the blocked and hidden sets apart.
std::set<std::string> someIds(int count, const std::string& stem) {
    std::set<std::string> ids;
    for (int i = 0; i < count; ++i) ids.insert(stem + std::to_string(i));
    return ids;
}

FocusSnapshot managing(int blocked, int hidden) {
    FocusSnapshot focus;
    focus.blockedBundleIds = someIds(blocked, "com.blocked.");
    focus.hiddenBundleIds = someIds(hidden, "com.hidden.");
    return focus;
}

TEST(FocusTabModel, StatusTitleCountsTheManagedApps) {
    struct Case {
        bool running;
        std::size_t blocked, hidden;
        std::string title;
    };
    // A running session hides the counts, whatever they are. When both counts are above zero the
    // short form without "apps" is used; otherwise one app takes the singular.
    const std::vector<Case> cases{
        {true, 2, 3, "Focus active"},      {false, 0, 0, "Not running"},        {false, 0, 1, "Hiding 1 app"},
        {false, 0, 4, "Hiding 4 apps"},    {false, 1, 0, "Blocking 1 app"},     {false, 2, 0, "Blocking 2 apps"},
        {false, 2, 3, "Blocking 2 \u00B7 hiding 3"},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(FocusTab::statusTitle(test.running, test.blocked, test.hidden), test.title);
    }
}

TEST(FocusTabModel, NothingManagedShowsTheHintAndTheFourStartButtons) {
    const FocusSessionCard card = FocusTabModel(FocusSnapshot{}).sessionCard(kNow);
    EXPECT_FALSE(card.active);
    EXPECT_EQ(card.statusTitle, "Not running");
    EXPECT_TRUE(card.nothingManaged);
    EXPECT_FALSE(card.sessionEnded);
    const std::vector<FocusPreset> presets{{uiKey("%1 min", {"25"}), 25},
                                           {uiKey("%1 min", {"50"}), 50},
                                           {uiKey("%1 min", {"90"}), 90},
                                           {uiKey("Until stopped"), std::nullopt}};
    EXPECT_EQ(card.presets, presets);

    // One hidden app is enough to make the card active, although no session is running.
    const FocusSessionCard hiding = FocusTabModel(managing(0, 1)).sessionCard(kNow);
    EXPECT_TRUE(hiding.active);
    EXPECT_EQ(hiding.statusTitle, "Hiding 1 app");
    EXPECT_FALSE(hiding.nothingManaged);
}

TEST(FocusTabModel, ATimedSessionCountsDownAndEndsWithoutReadingZero) {
    FocusSnapshot focus = managing(2, 1);
    focus.isActive = true;
    focus.sessionEnd = kNow + 1500;
    // A default entry is enough, as only the number of vault entries is used, for the third count.
    focus.vaultEntries.resize(1);
    const FocusTabModel model(focus);

    const FocusSessionCard start = model.sessionCard(kNow);
    EXPECT_TRUE(start.running);
    EXPECT_EQ(start.statusTitle, "Focus active");
    EXPECT_EQ(start.remaining, "25:00 left");
    EXPECT_EQ(start.counts.arguments, (std::vector<std::string>{"2", "1", "1"}));
    // Part of a second rounds up: 0.2 seconds before the end still reads 00:01, so a running
    // session does not show zero.
    EXPECT_EQ(model.sessionCard(kNow + 1500 - 0.2).remaining, "00:01 left");

    // The snapshot still says isActive here. The card compares the end with the given time, so at
    // exactly the end it already reports the session as over, goes back to the title with the
    // counts and offers the presets again.
    const FocusSessionCard ended = model.sessionCard(kNow + 1500);
    EXPECT_FALSE(ended.running);
    EXPECT_TRUE(ended.sessionEnded);
    EXPECT_EQ(ended.statusTitle, "Blocking 2 \u00B7 hiding 1");
    EXPECT_EQ(ended.presets.size(), 4u);
}

TEST(FocusTabModel, RemainingTimeTexts) {
    EXPECT_EQ(FocusTab::remainingText(kNow, std::nullopt), "Until you stop it");
    // 5400 seconds is an hour and a half, and the hours field appears only once it is needed. An
    // end already in the past reads as zero instead of going negative.
    EXPECT_EQ(FocusTab::remainingText(kNow, kNow + 5400), "1:30:00 left");
    EXPECT_EQ(FocusTab::remainingText(kNow, kNow - 3), "00:00 left");

    FocusSnapshot endless;
    endless.isActive = true;
    // With no end time, even a much later time leaves the session running.
    const FocusSessionCard card = FocusTabModel(endless).sessionCard(kNow + 1e6);
    EXPECT_TRUE(card.running);
    EXPECT_EQ(card.remaining, "Until you stop it");
    EXPECT_EQ(card.counts.arguments, (std::vector<std::string>{"0", "0", "0"}));
}

TEST(FocusTabModel, GraceShowsWholeMinutesAndAtLeastOne) {
    // Seconds are divided by 60 and rounded down, with a floor of one: 90 gives 1, and so do 0 and
    // 30.
    for (const auto& [seconds, minutes] : std::vector<std::pair<std::int64_t, std::int64_t>>{
             {0, 1}, {30, 1}, {60, 1}, {90, 1}, {120, 2}, {3600, 60}}) {
        EXPECT_EQ(FocusTab::graceMinutes(seconds), minutes) << seconds;
    }
}

TEST(FocusTabModel, VaultCardOnlyWithEntriesAndRestoreOffWhileBusy) {
    FocusSnapshot focus;
    // No entries means no card at all, not an empty one.
    EXPECT_FALSE(FocusTabModel(focus).vaultCard());
    VaultEntry game;
    game.bundleId = "com.game";
    game.name = "Game";
    game.originalPath = "/Applications/Game.app";
    focus.vaultEntries.push_back(game);
    // Busy only turns restoring off; the entries are still listed.
    focus.busy = true;
    const auto card = FocusTabModel(focus).vaultCard();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->entries, (std::vector<FocusVaultLine>{{"com.game", "Game", "/Applications/Game.app"}}));
    EXPECT_FALSE(card->restoreEnabled);
}

TEST(FocusTabModel, ListLinesShowWhenThePartSaysSo) {
    EXPECT_EQ(FocusTabModel::scanningLine(true), uiKey("Scanning installed apps…"));
    EXPECT_FALSE(FocusTabModel::scanningLine(false));
    EXPECT_EQ(FocusTabModel::noMatchLine(true, false), uiKey("No apps match."));
    // The second flag suppresses the line even when the first one asks for it.
    EXPECT_FALSE(FocusTabModel::noMatchLine(true, true));
    EXPECT_FALSE(FocusTabModel::noMatchLine(false, false));
}

TEST(FocusTabModel, ModeControlOffersVaultOnlyWhenItCan) {
    const FocusTab::AppRow row{"com.chat", "Chat", "/Applications/Chat.app", true, FocusAppMode::block, true};
    FocusSnapshot focus;
    const FocusModeControl control = FocusTabModel(focus).modeControl(row);
    ASSERT_EQ(control.segments.size(), 4u);
    EXPECT_FALSE(control.note);
    // The row's mode is block, so only that segment is selected. The helper texts carry the app's
    // name, except for Vault's, which says what is moved.
    const std::vector<FocusModeSegment> expected{
        {FocusAppMode::off, "Off", false, true, "Stop blocking Chat", "Turn off blocking for Chat"},
        {FocusAppMode::hide, "Hide", false, true, "Send Chat away whenever it opens; no challenge",
         "Hide Chat without a challenge"},
        {FocusAppMode::block, "Block", true, true, "Hide Chat whenever it opens", "Block Chat"},
        {FocusAppMode::vault, "Vault", false, true, "Move only the .app bundle; your documents and settings stay",
         "Vault Chat"},
    };
    EXPECT_EQ(control.segments, expected);

    // Without canVault the Vault segment is left out rather than disabled, and a plain note takes
    // its place.
    FocusTab::AppRow blockOnly = row;
    blockOnly.canVault = false;
    const FocusModeControl noVault = FocusTabModel(focus).modeControl(blockOnly);
    EXPECT_EQ(noVault.segments.size(), 3u);
    EXPECT_EQ(noVault.note, uiKey("Block only"));
    EXPECT_FALSE(noVault.noteWarns);

    // The row can still be vaulted, but an unavailable vault outranks that: the segment goes and
    // the note becomes a warning. Busy separately disables the segments that remain.
    focus.vaultUnavailable = true;
    focus.busy = true;
    const FocusModeControl unavailable = FocusTabModel(focus).modeControl(row);
    EXPECT_EQ(unavailable.segments.size(), 3u);
    EXPECT_EQ(unavailable.note, uiKey("Vault unavailable"));
    EXPECT_TRUE(unavailable.noteWarns);
    for (const FocusModeSegment& segment : unavailable.segments) EXPECT_FALSE(segment.enabled) << segment.title;
}

TEST(FocusTabModel, TheVaultQuestionNamesThePendingRow) {
    const FocusTab::AppRow row{"com.chat", "Chat", "", false, FocusAppMode::off, true};
    EXPECT_EQ(FocusTabModel::vaultQuestion(row), uiKey("Vault %1?", {"Chat"}));
    // With no pending row the question falls back to wording without a name.
    EXPECT_EQ(FocusTabModel::vaultQuestion(std::nullopt), uiKey("Vault this app?"));
    EXPECT_EQ(FocusTabModel::vaultConfirm(row), uiKey("Vault %1", {"Chat"}));
}

} // namespace
} // namespace qvn
