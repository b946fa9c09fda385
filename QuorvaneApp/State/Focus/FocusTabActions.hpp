#pragma once
// What the Focus tab's controls do, over the Focus part and, for a rescan,
// the workload part's running apps. Each forwards to the controller's own
// operation and returns at once; the tab learns the outcome from the next
// snapshot. Mode changes and the forced rescan run as tasks on the main
// executor that nobody awaits. Main executor only.

#include "QuorvaneApp/State/Focus/FocusRows.hpp"
#include "QVNCore/Services/FocusConfig.hpp"
#include "QVNCore/Services/VaultEntry.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace qvn {

class FocusControl;
class WorkloadControl;

namespace FocusTab {

// The tab's own state, as long as it lives.
struct ViewState {
    std::string query;
    // The row whose vault confirmation is open.
    std::optional<AppRow> pendingVault;
};

void startSession(FocusControl& focus, std::int64_t minutes);
void startUntilStopped(FocusControl& focus);
// Leaves lastError as it is.
void stopSession(FocusControl& focus);
void clearError(FocusControl& focus);
// The running apps now, then a forced scan of the installed ones.
void rescan(FocusControl& focus, WorkloadControl& workload);
void setMode(FocusControl& focus, const AppRow& row, FocusAppMode mode);
void requestVault(ViewState& view, const AppRow& row);
// Vaults the pending row, if any, and closes the confirmation.
void confirmVault(FocusControl& focus, ViewState& view);
// Any other way the confirmation closes.
void dismissVault(ViewState& view);
void restore(FocusControl& focus, const VaultEntry& entry);
void setChallenge(FocusControl& focus, FocusChallenge challenge);
// Clamped to 1…60 minutes.
void setGraceMinutes(FocusControl& focus, std::int64_t minutes);

} // namespace FocusTab
} // namespace qvn
