/*
 * Derives the Timer tab's layout flags, session card and helper banner from the values passed in,
 * keeping no state.
 */
#include "QuorvaneApp/State/Timer/TimerSessionCard.hpp"

#include "QuorvaneApp/State/Clause.hpp"

#include <algorithm>

namespace qvn {

TimerLayout timerLayout(double width, double height) {
    TimerLayout layout;
    layout.wide = width >= kTimerWideWidth;
    layout.sideBySide = width >= kTimerSideBySideWidth;
    // The height counts only up to 750 points: 600 gives 192, while 750 and above give 240.
    if (!layout.wide) layout.sessionCardMinHeight = std::min(0.32 * height, 240.0);
    return layout;
}

SessionCard sessionCard(const SessionSnapshot& snapshot, bool sessionBusy) {
    const std::vector<std::pair<UIText, std::int64_t>> presets{
        {uiKey("30 minutes"), 1800}, {uiKey("1 hour"), 3600}, {uiKey("2 hours"), 7200}, {uiKey("4 hours"), 14400}};
    SessionCard card;
    for (const auto& [title, seconds] : presets) {
        // Selection needs a timed session of exactly the preset's length, so a timed session of
        // 5400 seconds selects no preset.
        const bool selected = snapshot.kind == SessionKind::timed && snapshot.totalDuration == seconds;
        card.presets.push_back({title, seconds, selected});
    }
    card.controlsEnabled = !sessionBusy;
    // Restore needs an active session as well as an idle control, while the cancel link below
    // stays shown during a running action.
    card.restoreEnabled = !sessionBusy && snapshot.isActive();
    card.cancelLinkShown = snapshot.isActive();
    return card;
}

std::optional<UIText> helperBanner(const std::optional<std::string>& helperError) {
    if (!helperError) return std::nullopt;
    return uiKey("Helper not reachable: %1. Sleep changes will fail until it is installed or repaired.",
                 {asClause(*helperError)});
}

} // namespace qvn
