/*
 * Builds the texts, symbols and colours around a tab's pane as plain values computed from the
 * arguments. No state is kept, so a change of tab, session, pin or helper shows only when the
 * caller asks again. Buttons carry an action value rather than a callback, which leaves carrying
 * it out to whoever draws them.
 */
#include "QuorvaneApp/State/DashboardChrome.hpp"

#include "QuorvaneApp/State/DashboardTabSymbol.hpp"
#include "QuorvaneApp/State/KeyedEnumTexts.hpp"
#include "QuorvaneApp/State/SymbolName.hpp"

namespace qvn {
namespace {

UIText timerSubtitle(SessionKind session) {
    switch (session) {
    case SessionKind::idle: return uiKey("Lid close sleeps normally");
    case SessionKind::timed: return uiKey("Sleep returns when the timer ends");
    case SessionKind::forever: return uiKey("Sleep is disabled until you restore it");
    }
    // Reached only by a value outside the enumerators, which then reads as idle.
    return uiKey("Lid close sleeps normally");
}

// Both looks carry the same toggle action. The symbol shows the present state, filled while
// pinned, whereas the help and accessible name say what a press will do.
HeaderControl pinControl(bool pinWindow) {
    if (pinWindow) {
        return {HeaderAction::togglePin, symbolName("pin.fill"), 12, {},
                uiKey("Stop keeping the dashboard in front"), uiKey("Unpin dashboard")};
    }
    return {HeaderAction::togglePin, symbolName("pin"), 12, {}, uiKey("Keep the dashboard in front of other apps"),
            uiKey("Pin dashboard on top")};
}

} // namespace

// The session matters to the Timer tab alone; the other subtitles are fixed.
UIText tabSubtitle(DashboardTab tab, SessionKind session) {
    switch (tab) {
    case DashboardTab::status: return uiKey("A living read on the Mac — energy, heat and every core, measured");
    case DashboardTab::timer: return timerSubtitle(session);
    case DashboardTab::workload: return uiKey("Measured with libproc — memory, CPU and core scheduling in one place");
    case DashboardTab::focus: return uiKey("Hide sends an app away; Block adds a challenge; Vault moves the bundle");
    case DashboardTab::disk: return uiKey("Read-only scan — only rebuildable caches can be deleted");
    case DashboardTab::blockers: return uiKey("Assertions belong to the process that took them");
    case DashboardTab::settings: return uiKey("Helper, startup and Nuclear — how Quorvane runs on this Mac");
    }
    return {};
}

std::vector<HeaderControl> headerControls(DashboardTab tab, bool pinWindow) {
    switch (tab) {
    case DashboardTab::timer: return {pinControl(pinWindow)};
    case DashboardTab::workload:
        // The values follow HeaderControl's field order. The empty fourth one makes the guide a
        // symbol alone, while the settings button has a text and, through the last value, keeps
        // its ideal size.
        return {{HeaderAction::showWorkloadGuide, symbolName("questionmark.circle"), 12, {},
                 uiKey("How Workload works"), uiKey("How Workload works")},
                {HeaderAction::toggleWorkloadSettings, symbolName("slider.horizontal.3"), 11, uiKey("Settings"),
                 uiKey("Workload settings"), uiKey("Workload settings"), true}};
    // A tab added to the enum gets no header controls until it has a case here.
    default: return {};
    }
}

SidebarRowLook sidebarRow(DashboardTab tab, bool selected) {
    return {sidebarSymbol(tab), titleKey(tab), selected ? 600 : 400, selected ? palette::cream : palette::slate};
}

// One flag drives the dot, the text and its colour, so the three cannot disagree. The buttons are
// the same either way.
FooterLook footerLook(bool helperReady) {
    return {helperReady,
            helperReady ? uiKey("Helper connected") : uiKey("Helper unavailable"),
            helperReady ? palette::slate : palette::orange,
            {{FooterAction::sendFeedback, symbolName("bubble.left"), uiKey("Send feedback"), 6},
             {FooterAction::checkForUpdates, symbolName("arrow.triangle.2.circlepath"), uiKey("Check for updates"), 2}}};
}

} // namespace qvn
