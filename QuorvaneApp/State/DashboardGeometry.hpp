#pragma once
// Where the dashboard window goes: its saved frame brought back onto a
// screen, the frame of one zoom step, and whether it stays above other
// windows. Frames are whole window frames (title bar included) and screens
// are their visible frames, all passed as values; nothing here depends on
// where the origin lies or which way y grows.

#include "QVNCore/KeepAwake/AppConfig.hpp"
#include "QVNCore/KeepAwake/WindowBounds.hpp"
#include "QVNCore/Services/DashboardZoom.hpp"

#include <optional>
#include <vector>

namespace qvn {

// What the window frame adds around the content on each side.
struct FrameMargins {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
    bool operator==(const FrameMargins&) const = default;
};

// The saved frame, fitted into the visible frame of the first screen it
// meets: moved in from the edges, and no wider or higher than that screen.
// None when `restoreWindow` is off, nothing is saved, the saved content is
// below `minimumContent` (an older minimum) or no screen meets the frame.
std::optional<WindowBounds> restoredDashboardFrame(const AppConfig& config, const std::vector<WindowBounds>& screens,
                                                   FrameMargins margins, ViewportSize minimumContent);

// One zoom step by `factor`: the content scaled as DashboardZoom::scaled
// says, at least `minimumContent` and at most the screen's content less 40
// on each side, then the frame re-centred on the old one and kept on the
// screen. `screen` is the visible frame of the window's screen, or of the
// main one; none stands for 1440 × 900 at the origin.
WindowBounds zoomedDashboardFrame(const WindowBounds& frame, FrameMargins margins, ViewportSize minimumContent,
                                  std::optional<WindowBounds> screen, double factor);

// The pin rule: a pinned dashboard floats above other windows.
inline bool dashboardStaysOnTop(const AppConfig& config) { return config.pinWindow; }

} // namespace qvn
