/*
 * Checks how a list of sleep assertions becomes the text and rows of a view, and how a request to
 * end one waits for confirmation. The view is a plain function of the records, the time of the
 * last read and two callbacks, so fixed records suffice and no process is involved. The expected
 * texts are keys with arguments, not finished sentences. PendingBlocker holds the record between
 * request and confirmation, and hands it to its callback on confirming.
 */
#include "QuorvaneApp/State/Blockers/PendingBlocker.hpp"
#include "QuorvaneApp/State/Blockers/SleepBlockersModel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace qvn {
namespace {

const SleepAssertion kCaffeinate{4121, "caffeinate", "0:42:10", "PreventUserIdleSystemSleep", "caffeinate command-line tool"};
// The markup in the name and the empty reason check that both are passed through as they are.
const SleepAssertion kPlayer{5307, "<b>Player</b>", "1:03:57", "PreventUserIdleDisplaySleep", ""};
const SleepAssertion kDaemon{88, "powerd", "—", "PreventUserIdleSystemSleep", "Powerd"};

// Chooses the action by name alone, in place of a lookup of the running process.
BlockerAction byName(const SleepAssertion& record) {
    if (record.name == "caffeinate") return BlockerAction::stop;
    if (record.name == "powerd") return BlockerAction::system;
    return BlockerAction::quit;
}

std::string seconds(std::int64_t value) { return std::to_string(value); }

SleepBlockersView view(const std::vector<SleepAssertion>& assertions,
                       std::optional<std::chrono::system_clock::time_point> updated = std::nullopt) {
    return sleepBlockersView(assertions, updated, byName, seconds);
}

TEST(SleepBlockersModel, TheCountTakesTheSingularOnlyForOne) {
    // Zero takes the plural, like two.
    EXPECT_EQ(view({}).count, uiKey("%1 active assertions", {"0"}));
    EXPECT_EQ(view({kCaffeinate}).count, uiKey("%1 active assertion", {"1"}));
    EXPECT_EQ(view({kCaffeinate, kPlayer}).count, uiKey("%1 active assertions", {"2"}));
}

TEST(SleepBlockersModel, RowsShowTheRecordAsGivenWithTheirAction) {
    const SleepBlockersView shown = view({kDaemon, kCaffeinate, kPlayer});
    ASSERT_EQ(shown.rows.size(), 3u);
    EXPECT_EQ(shown.rows[0],
              (BlockerRow{kDaemon, uiKey("pid %1", {"88"}), "PreventUserIdleSystemSleep — Powerd", BlockerAction::system,
                          uiKey("system")}));
    EXPECT_EQ(shown.rows[1].actionTitle, uiKey("Stop"));
    EXPECT_EQ(shown.rows[2].actionTitle, uiKey("Quit"));
    EXPECT_EQ(shown.rows[2].detail, "PreventUserIdleDisplaySleep — ") << "an empty reason";
    EXPECT_EQ(shown.rows[2].record.name, "<b>Player</b>");
}

TEST(SleepBlockersModel, UpdatedAppearsAfterTheFirstReadInWholeSeconds) {
    EXPECT_FALSE(view({}).updated);
    // 1700000587900 ms is 1700000587.9 s; the expected 1700000587 shows that the fraction is cut
    // off, not rounded up.
    const auto read = std::chrono::system_clock::time_point{} + std::chrono::milliseconds(1700000587900);
    EXPECT_EQ(view({}, read).updated, uiKey("Updated %1", {"1700000587"}));
}

TEST(SleepBlockersModel, TheQuestionNamesWhatItWillDo) {
    EXPECT_EQ(blockerAlert(kCaffeinate, BlockerAction::stop),
              (BlockerAlert{uiKey("Stop caffeinate?"),
                            uiKey("Sends SIGTERM to caffeinate. It cannot refuse, but any process that relied on it may "
                                  "let the Mac sleep."),
                            uiKey("Stop")}));
    EXPECT_EQ(blockerAlert(kPlayer, BlockerAction::quit),
              (BlockerAlert{uiKey("Quit %1?", {"<b>Player</b>"}),
                            uiKey("Asks %1 to quit gracefully. Unsaved work may prompt inside that app. If it does not "
                                  "quit, its assertion stays listed.",
                                  {"<b>Player</b>"}),
                            uiKey("Quit")}));
}

TEST(SleepBlockersModel, OnlyConfirmingEndsTheBlockerOnceAfterForgettingIt) {
    std::vector<SleepAssertion> ended;
    // Starts as true, so the check below fails both if the callback does not run and if the record
    // is still pending when it does.
    bool pendingWhileEnding = true;
    PendingBlocker pending([&](SleepAssertion record) {
        pendingWhileEnding = pending.pending().has_value();
        ended.push_back(std::move(record));
    });

    pending.request(kCaffeinate);
    EXPECT_EQ(pending.pending(), kCaffeinate);
    pending.dismiss();
    EXPECT_FALSE(pending.pending());
    pending.request(kPlayer);
    // Dismissing twice covers a second dismissal that finds nothing pending.
    pending.dismiss();
    pending.dismiss();
    EXPECT_TRUE(ended.empty()) << "Cancel and any dismissal call nothing";

    pending.request(kCaffeinate);
    pending.confirm(kCaffeinate);
    EXPECT_EQ(ended, std::vector<SleepAssertion>{kCaffeinate});
    EXPECT_FALSE(pendingWhileEnding);
    EXPECT_FALSE(pending.pending());
}

} // namespace
} // namespace qvn
