/*
 * Turns the tab's clicks into calls on the Focus controller held by FocusControl. Vaulting is the
 * one action in two steps: requestVault parks a copy of the row in the ViewState, and confirmVault
 * or dismissVault empties it again, the first after handing the row to setMode.
 */
#include "QuorvaneApp/State/Focus/FocusTabActions.hpp"

#include "QuorvaneApp/State/Focus/FocusTabModel.hpp"
#include "QuorvaneApp/State/FocusControl.hpp"
#include "QuorvaneApp/State/WorkloadControl.hpp"
#include "QVNCore/Async/Detached.hpp"

#include <algorithm>

namespace qvn::FocusTab {

void startSession(FocusControl& focus, std::int64_t minutes) { focus.focus().startSession(minutes); }

void startUntilStopped(FocusControl& focus) { focus.focus().startSession(std::nullopt); }

void stopSession(FocusControl& focus) { focus.focus().stopSession(); }

void clearError(FocusControl& focus) {
    // The error banner reads the snapshot, so clearing the field shows only once it is published.
    focus.focus().lastError.reset();
    focus.focus().publish();
}

void rescan(FocusControl& focus, WorkloadControl& workload) {
    workload.readRunningApps();
    spawn(focus.context().executor(), focus.refreshFocusApps(true));
}

void setMode(FocusControl& focus, const AppRow& row, FocusAppMode mode) {
    spawn(focus.context().executor(), focus.setFocusMode(row.bundleId, row.name, row.path, mode));
}

void requestVault(ViewState& view, const AppRow& row) { view.pendingVault = row; }

void confirmVault(FocusControl& focus, ViewState& view) {
    // The strings are copied into the task's call here, before the reset below destroys the row.
    if (view.pendingVault) setMode(focus, *view.pendingVault, FocusAppMode::vault);
    view.pendingVault.reset();
}

void dismissVault(ViewState& view) { view.pendingVault.reset(); }

void restore(FocusControl& focus, const VaultEntry& entry) { focus.focus().requestRestore(entry.bundleId); }

void setChallenge(FocusControl& focus, FocusChallenge challenge) { focus.focus().setChallenge(challenge); }

void setGraceMinutes(FocusControl& focus, std::int64_t minutes) {
    // Clamping first also keeps the multiplication from overflowing: 90 becomes 60 and is passed
    // on as 3600 seconds, 0 as 60.
    focus.focus().setGraceSeconds(std::clamp(minutes, kGraceMinutesLow, kGraceMinutesHigh) * 60);
}

} // namespace qvn::FocusTab
