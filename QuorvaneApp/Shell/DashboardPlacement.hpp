#pragma once
// Where the dashboard window stands: the saved frame brought back on every
// show, the frame saved half a second after the last move or resize (at once
// at quit), a pinned window kept above the others, and the zoom keys' steps.
// The frame kept in the configuration is the whole window frame, title bar
// included. The window outlives this. Main thread only.
//
// Until a window manager has framed the window, Qt knows of no frame
// around it; a window placed then by a frame read as zero comes back that
// frame larger and further up on every launch. The frame the window manager
// will give it is asked ahead instead.

#include "QuorvaneApp/Shell/DashboardWindow.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"

#include "QuorvaneApp/State/DashboardGeometry.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace qvn {

class DashboardPlacement {
public:
    // The frame the window manager will put around a window it has not
    // framed yet; none where no window manager says.
    using FrameAhead = std::function<std::optional<FrameMargins>(QWidget& window)>;

    DashboardPlacement(DashboardWindow& window, SessionControl& session, MainExecutor& executor,
                       FrameAhead frameAhead = {});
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
    FrameMargins margins() const;

    DashboardWindow& window_;
    SessionControl& session_;
    MainExecutor& executor_;
    FrameAhead frameAhead_;
    std::uint64_t saveGeneration_ = 0;
    Lifetime lifetime_;
};

} // namespace qvn
