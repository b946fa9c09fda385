#pragma once
// Where the dashboard window stands: the saved frame brought back on every
// show, the frame saved half a second after the last move or resize (at once
// at quit), a pinned window kept above the others, and the zoom keys' steps.
// The frame kept in the configuration is the whole window frame, title bar
// included. The window outlives this. Main thread only.

#include "QuorvaneApp/Shell/DashboardWindow.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"

#include <cstdint>

namespace qvn {

class DashboardPlacement {
public:
    DashboardPlacement(DashboardWindow& window, SessionControl& session, MainExecutor& executor);
    DashboardPlacement(const DashboardPlacement&) = delete;
    DashboardPlacement& operator=(const DashboardPlacement&) = delete;

    // False, leaving the window as it is, when there is nothing to restore
    // or the saved frame is too small or on no screen.
    bool restoreFrame();
    // A later request replaces an earlier one that has not run yet.
    void scheduleFrameSave();
    // Only while the window is shown and `restoreWindow` is on.
    void saveFrame();
    // From the current configuration; a shown window stays shown.
    void applyPin();
    void zoom(double factor);

private:
    DashboardWindow& window_;
    SessionControl& session_;
    MainExecutor& executor_;
    std::uint64_t saveGeneration_ = 0;
    Lifetime lifetime_;
};

} // namespace qvn
