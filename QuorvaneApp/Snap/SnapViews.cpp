/*
 * Holds the table that ties each view name to its description, its view-state keys and the
 * function that builds its widget. SnapScene finds a row by name, checks the fixture's view state
 * against the row's keys, applies the part fields to the AppState, and only then calls make. A
 * builder can therefore read the part fields from the state it is given. The widget comes back as
 * a bare pointer that SnapScene takes over, and it is destroyed before the state it was built on.
 */
#include "QuorvaneApp/Snap/SnapViews.hpp"

#include "QuorvaneApp/Snap/ChallengeSnapView.hpp"
#include "QuorvaneApp/Snap/BackpackSnapViews.hpp"
#include "QuorvaneApp/Snap/FocusSnapView.hpp"
#include "QuorvaneApp/Snap/FrostDesktopSnap.hpp"
#include "QuorvaneApp/Snap/FrostSnapViews.hpp"
#include "QuorvaneApp/Snap/HousekeepingSnapViews.hpp"
#include "QuorvaneApp/Snap/KitSnapViews.hpp"
#include "QuorvaneApp/Snap/SettingsSnapViews.hpp"
#include "QuorvaneApp/Snap/StatusSnapViews.hpp"
#include "QuorvaneApp/Snap/WorkloadSnap.hpp"
#include "QuorvaneApp/Snap/WorkloadSettingsSnapViews.hpp"
#include "QuorvaneApp/State/AppState.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardPanes.hpp"
#include "QuorvaneApp/Views/Dashboard/DashboardView.hpp"
#include "QuorvaneApp/Snap/KitGallery.hpp"
#include "QuorvaneApp/Views/Settings/SettingsTabView.hpp"
#include "QuorvaneApp/Views/Timer/TimerTab.hpp"

#include <nlohmann/json.hpp>

namespace qvn {

const std::vector<SnapView>& snapViews() {
    // Built once, on the first call, and constant from then on, so references and row pointers
    // taken from it stay valid until the program's statics are destroyed. The key functions run at
    // that moment too, not once per scene. Builders whose signature matches make are named
    // directly; the others are wrapped in a lambda that passes on just the arguments they take.
    static const std::vector<SnapView> views{
        {"kit", "every piece of the UI kit", KitGallery::viewKeys(),
         [](AppState& state, const nlohmann::json& viewState) -> QWidget* {
             // The gallery needs only the context, so the row narrows the AppState to it.
             return new KitGallery(state.context(), viewState);
         }},
        {"segmented", "the segmented control, normal and compact", segmentedSnapKeys(),
         [](AppState&, const nlohmann::json& viewState) { return makeSegmentedSnap(viewState); }},
        {"mascot", "Pellwick in one condition, from the bundle or the laptop symbol", mascotSnapKeys(),
         [](AppState& state, const nlohmann::json& viewState) { return makeMascotSnap(state.context(), viewState); }},
        {"glass-buttons", "the window's own close, minimise and zoom buttons, and enlarged", glassButtonsSnapKeys(),
         [](AppState& state, const nlohmann::json& viewState) {
             // Both arguments matter here: Reduce transparency comes from the context, while the
             // hovered button, the key window and the glass test come from the view state.
             return makeGlassButtonsSnap(state.context(), viewState);
         }},
        {"ice", "one ice window over the window it covers", iceSnapKeys(),
         [](AppState&, const nlohmann::json& viewState) { return makeIceSnap(viewState); }},
        {"pill", "the Unfreeze pill", pillSnapKeys(),
         [](AppState&, const nlohmann::json& viewState) { return makePillSnap(viewState); }},
        {"dashboard", "the dashboard window's content, on the tab of \"requestedTab\"", {},
         [](AppState& state, const nlohmann::json&) -> QWidget* {
             // The empty key set declares no view state for this row; what the dashboard shows
             // comes from the AppState, which the fixture's part fields have filled by now.
             return new DashboardView(state.dashboard(), state.session(), dashboardContent(state));
         }},
        {"frost", "the frost overlay over a simulated desktop", frostDesktopSnapKeys(), makeFrostDesktopSnap},
        {"setup", "the first-run setup at one of its steps", setupSnapKeys(), makeSetupSnap},
        {"tour", "the tour at one of its pages", tourSnapKeys(), makeTourSnap},
        {"challenge", "the Focus challenge card for one request", challengeSnapKeys(), makeChallengeSnap},
        {"focus", "the Focus tab", focusSnapKeys(), makeFocusSnap},
        {"timer", "the Timer tab", {},
         [](AppState& state, const nlohmann::json&) -> QWidget* {
             return new TimerTab(state.session(), state.backpack(), nullptr);
         }},
        {"decision-log", "the decision-log sheet over the decisions of \"view.decisions\"", decisionLogSnapKeys(),
         makeDecisionLogSnap},
        {"status", "the Status tab; \"view.coreLoad\" and \"view.displayAsleep\" stand for the readings",
         statusSnapKeys(), makeStatusSnap},
        {"blockers", "the Sleep blockers tab over \"assertions\"", blockersSnapKeys(), makeBlockersSnap},
        {"workload", "the Workload tab", workloadSnapKeys(), makeWorkloadSnap},
        {"popover", "the menu-bar popover", {}, makePopoverSnap},
        {"backpack-sheet", "the Backpack settings sheet over the \"backpack\" copy", backpackSheetSnapKeys(),
         makeBackpackSheetSnap},
        {"app-picker", "the running-app picker", appPickerSnapKeys(), makeAppPickerSnap},
        {"workload-settings", "the Workload settings panel, as its popover shows it", {},
         [](AppState& state, const nlohmann::json&) { return makeWorkloadSettingsSnap(state); }},
        {"workload-guide", "the Workload guide sheet, in the configured style", {},
         [](AppState& state, const nlohmann::json&) { return makeWorkloadGuideSnap(state); }},
        {"disk", "the Disk tab", diskSnapKeys(), makeDiskSnap},
        {"feedback", "the feedback sheet", feedbackSnapKeys(), makeFeedbackSnap},
        {"settings", "the Settings tab", {},
         [](AppState& state, const nlohmann::json&) -> QWidget* {
             // The tab is built on five parts of the one AppState, so it shows the same state that
             // the fixture's part fields were applied to.
             return new SettingsTabView(state.session(), state.workload(), state.leases(), state.nuclear(),
                                        state.dashboard());
         }},
    };
    return views;
}

// Compares whole names with case, so "timer" finds its row and "Timer" does not. If two rows
// shared a name, the earlier one would be returned.
const SnapView* findSnapView(const std::string& name) {
    for (const SnapView& view : snapViews()) {
        // Points into the static table, so the caller must not delete it and may keep it.
        if (view.name == name) return &view;
    }
    // An unknown or empty name ends here; SnapScene's viewOf turns the null into a FixtureError
    // that names the view.
    return nullptr;
}

} // namespace qvn
