/*
 * Checks the functions that turn a tab, a pin flag, a session kind or the helper's availability
 * into a description of what the dashboard shows. They return plain values such as symbols, text
 * keys, weights and colours, so no window is needed. Each test varies one input and compares the
 * values that should follow it.
 */
#include "QuorvaneApp/State/DashboardChrome.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qvn {
namespace {

// Flattens the controls into one string, a word and a space for each, so a single comparison
// covers both which controls there are and their order. A tab without controls gives an empty
// string.
std::string actionsOf(DashboardTab tab, bool pinWindow) {
    std::string actions;
    for (const HeaderControl& control : headerControls(tab, pinWindow)) {
        switch (control.action) {
        case HeaderAction::togglePin: actions += "pin "; break;
        case HeaderAction::showWorkloadGuide: actions += "guide "; break;
        case HeaderAction::toggleWorkloadSettings: actions += "settings "; break;
        }
    }
    return actions;
}

TEST(DashboardChrome, OnlyTimerAndWorkloadHaveHeaderControls) {
    for (const DashboardTab tab : allCases<DashboardTab>()) {
        const std::string expected = tab == DashboardTab::timer      ? "pin "
                                     : tab == DashboardTab::workload ? "guide settings "
                                                                     : "";
        EXPECT_EQ(actionsOf(tab, false), expected) << toString(tab);
        // Pinning may change how the pin looks but not which controls a tab has, so both flags
        // expect the same string.
        EXPECT_EQ(actionsOf(tab, true), expected) << toString(tab);
    }
    // Settings is the last workload control, as the "guide settings " order above requires.
    const HeaderControl settings = headerControls(DashboardTab::workload, false).back();
    EXPECT_EQ(settings.text, uiKey("Settings"));
    EXPECT_TRUE(settings.keepsIdealSize);
}

TEST(DashboardChrome, ThePinFollowsPinWindow) {
    // The pin is the timer tab's single control, so front() finds it in either state. Its symbol,
    // help and accessible name must change together, or the button would describe the wrong
    // action.
    const HeaderControl off = headerControls(DashboardTab::timer, false).front();
    const HeaderControl on = headerControls(DashboardTab::timer, true).front();
    EXPECT_EQ(off.symbol, "pin");
    EXPECT_EQ(off.help, uiKey("Keep the dashboard in front of other apps"));
    EXPECT_EQ(off.accessibleName, uiKey("Pin dashboard on top"));
    EXPECT_EQ(on.symbol, "pin.fill");
    EXPECT_EQ(on.help, uiKey("Stop keeping the dashboard in front"));
    EXPECT_EQ(on.accessibleName, uiKey("Unpin dashboard"));
}

TEST(DashboardChrome, EveryTabHasASubtitleAndTimersFollowsTheSession) {
    for (const DashboardTab tab : allCases<DashboardTab>()) {
        EXPECT_FALSE(tabSubtitle(tab, SessionKind::idle).text.empty()) << toString(tab);
    }
    EXPECT_EQ(tabSubtitle(DashboardTab::timer, SessionKind::idle), uiKey("Lid close sleeps normally"));
    EXPECT_EQ(tabSubtitle(DashboardTab::timer, SessionKind::timed), uiKey("Sleep returns when the timer ends"));
    EXPECT_EQ(tabSubtitle(DashboardTab::timer, SessionKind::forever), uiKey("Sleep is disabled until you restore it"));
    // Disk shows that a tab other than the timer keeps its subtitle when the session changes.
    EXPECT_EQ(tabSubtitle(DashboardTab::disk, SessionKind::forever), tabSubtitle(DashboardTab::disk, SessionKind::idle));
}

TEST(DashboardChrome, SidebarRowsAndFooterFollowSelectionAndHelper) {
    // The selected row is compared as a whole. For the unselected one only the weight, 600 to 400,
    // and the colour, cream to slate, are checked.
    EXPECT_EQ(sidebarRow(DashboardTab::blockers, true),
              (SidebarRowLook{"moon.zzz", uiKey("Sleep blockers"), 600, palette::cream}));
    EXPECT_EQ(sidebarRow(DashboardTab::blockers, false).weight, 400);
    EXPECT_EQ(sidebarRow(DashboardTab::blockers, false).colour, palette::slate);

    const FooterLook ready = footerLook(true);
    const FooterLook missing = footerLook(false);
    EXPECT_TRUE(ready.dotActive);
    EXPECT_EQ(ready.helperText, uiKey("Helper connected"));
    EXPECT_EQ(ready.helperColour, palette::slate);
    EXPECT_FALSE(missing.dotActive);
    EXPECT_EQ(missing.helperText, uiKey("Helper unavailable"));
    EXPECT_EQ(missing.helperColour, palette::orange);
    // Fatal on purpose: the lines below index both buttons and would read past the end of a
    // shorter list.
    ASSERT_EQ(ready.buttons.size(), 2u);
    EXPECT_EQ(ready.buttons[0].action, FooterAction::sendFeedback);
    EXPECT_EQ(ready.buttons[1].action, FooterAction::checkForUpdates);
}

} // namespace
} // namespace qvn
