/*
 * Checks the timer card as plain data: its layout at given sizes, the selected preset, which
 * controls are enabled and the banner for a helper error. sessionCard derives presets and controls
 * from a session snapshot and a busy flag. The snapshot decides what is selected and shown, and
 * the busy flag then disables controls without hiding them.
 */
#include "QuorvaneApp/State/Timer/TimerSessionCard.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qvn {
namespace {

// Values just below and exactly at 1000 and 520 show that both limits are inclusive: 519.5 is
// still stacked, 520 is side by side.
TEST(TimerSessionCard, LayoutTurnsAtItsWidths) {
    EXPECT_EQ(timerLayout(999, 1000), (TimerLayout{false, true, 240}));
    EXPECT_EQ(timerLayout(1000, 1000), (TimerLayout{true, true, 0}));
    EXPECT_EQ(timerLayout(519.5, 500), (TimerLayout{false, false, 160}));
    EXPECT_EQ(timerLayout(520, 500).sideBySide, true);
}

std::string selectedPresets(const SessionCard& card) {
    std::string selected;
    for (const PresetButton& preset : card.presets) {
        if (preset.selected) selected += std::to_string(preset.seconds) + " ";
    }
    return selected;
}

TEST(TimerSessionCard, PresetSelectionFollowsTheStartedLength) {
    struct Case {
        SessionSnapshot snapshot;
        const char* selected;
        bool restore;
    };
    // Selection compares the total with the preset lengths, not the time left: 1 second left of
    // 3600 still selects 3600. A total of 2700 matches no preset and selects nothing, but the
    // session can still be restored.
    const Case cases[] = {
        {{SessionKind::idle, 0, 0}, "", false},
        {{SessionKind::timed, 1, 3600}, "3600 ", true},
        {{SessionKind::timed, 2000, 2700}, "", true},
        {{SessionKind::forever, -1, 0}, "", true},
    };
    for (const Case& c : cases) {
        const SessionCard card = sessionCard(c.snapshot, false);
        EXPECT_EQ(selectedPresets(card), c.selected) << c.snapshot.totalDuration;
        EXPECT_TRUE(card.controlsEnabled);
        EXPECT_EQ(card.restoreEnabled, c.restore);
        EXPECT_EQ(card.cancelLinkShown, c.snapshot.isActive());
    }
    // Stops the test on a wrong count, because the next line indexes the list.
    ASSERT_EQ(sessionCard({}, false).presets.size(), 4u);
    EXPECT_EQ(sessionCard({}, false).presets[1].title, uiKey("1 hour"));
}

TEST(TimerSessionCard, BusySessionDisablesEveryControl) {
    const SessionCard card = sessionCard({SessionKind::timed, 100, 3600}, true);
    EXPECT_FALSE(card.controlsEnabled);
    EXPECT_FALSE(card.restoreEnabled);
    EXPECT_TRUE(card.cancelLinkShown) << "shown, disabled with the rest";
}

TEST(TimerSessionCard, HelperBannerQuotesTheError) {
    // Without an error there is no banner, rather than one with an empty quote.
    EXPECT_EQ(helperBanner(std::nullopt), std::nullopt);
    EXPECT_EQ(helperBanner("connect: refused"),
              uiKey("Helper not reachable: %1. Sleep changes will fail until it is installed or repaired.",
                    {"connect: refused"}));
}

} // namespace
} // namespace qvn
