#pragma once
// Where the dashboard window stands: the saved frame brought back on every
// show, the frame saved half a second after the last move or resize (at once
// at quit), a pinned window kept above the others, and the zoom keys' steps.
// The frame kept in the configuration is the whole window frame, title bar
// included. The window outlives this. Main thread only.
//
// Until a window manager has framed the window, nobody knows the frame it
// will get (some window managers never answer when asked ahead); a window
// placed by a frame read as zero comes back that frame larger and further
// up on every launch. So a frame restored while the window does not show
// (before its first show, and before each show after a close or a minimise:
// the window manager frames it anew each time, as late as it likes) is put
// right once the window manager has framed it.

#include "QuorvaneApp/Shell/DashboardWindow.hpp"
#include "QuorvaneApp/State/SessionControl.hpp"
#include "QuorvaneApp/Views/Kit/WindowFraming.hpp"
#include "QVNCore/Async/Lifetime.hpp"
#include "QVNCore/Async/MainExecutor.hpp"

#include "QuorvaneApp/State/DashboardGeometry.hpp"
#include "QuorvaneApp/State/Frost/FrostWorkspace.hpp"

#include <QPointF>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace qvn {

class DashboardPlacement {
public:
    using Framing = WindowFraming;

    DashboardPlacement(DashboardWindow& window, SessionControl& session, MainExecutor& executor,
                       Framing framing = {});
    DashboardPlacement(const DashboardPlacement&) = delete;
    DashboardPlacement& operator=(const DashboardPlacement&) = delete;

    // False, leaving the window as it is, when there is nothing to restore
    // or the saved frame is too small or on no screen.
    bool restoreFrame();
    // The window manager has framed the window: a frame restored before it
    // had comes to its place.
    void windowFramed();
    // A later request replaces an earlier one that has not run yet.
    void scheduleFrameSave();
    // Only while the window is shown and `restoreWindow` is on.
    void saveFrame();
    // From the current configuration; a shown window stays shown.
    void applyPin();
    void zoom(double factor);

private:
    // Qt ends the native window when the window is closed and makes a new
    // one for the next show: the watch on the frame follows it.
    void followNativeWindow();
    // None while the window manager has not framed the window.
    std::optional<FrameMargins> knownMargins() const;
    QRect frame() const;
    // Puts the window's frame at `frame`, its content inside `margins`, and
    // keeps the request for mendPlace.
    void place(const WindowBounds& frame, const FrameMargins& margins);
    // True when the window was asked to its place again instead of its frame
    // being saved.
    bool mendPlace();

    DashboardWindow& window_;
    SessionControl& session_;
    MainExecutor& executor_;
    Framing framing_;
    // The frame restored while the window's own was not known.
    std::optional<WindowBounds> unframedRestore_;
    // The frame placed last, the content's place asked for it, and how many
    // more times the window may be asked to it again.
    struct Asked {
        WindowBounds frame;
        QPointF content;
        int mendsLeft = 0;
    };
    std::optional<Asked> asked_;
    WId watchedWindow_ = 0;
    FrostObserver framedWatch_;
    std::uint64_t saveGeneration_ = 0;
    Lifetime lifetime_;
};

} // namespace qvn
