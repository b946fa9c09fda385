#pragma once
// Where a sheet opens over its window: centred on the window's content,
// then moved just as far as keeps its whole frame, the window manager's
// title bar and borders included, on the screen's visible area (the whole
// screen where a window manager publishes no work area). Frames have their
// origin at the top left, y growing downwards.

#include "QuorvaneApp/State/DashboardGeometry.hpp"
#include "QVNCore/KeepAwake/WindowBounds.hpp"

namespace qvn {

// The sheet's content of `width` × `height` over `window`, the content of
// the window it belongs to, with `margins` the frame drawn around the
// sheet, inside `screen`. A frame larger than the screen keeps its top-left
// corner on it.
WindowBounds sheetContentFrame(const WindowBounds& window, double width, double height, FrameMargins margins,
                               const WindowBounds& screen);

} // namespace qvn
