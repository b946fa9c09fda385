/*
 * Centres the sheet's content, adds the margins, fits that whole frame on the screen, then takes
 * the margins off again.
 */
#include "QuorvaneApp/State/SheetPlacement.hpp"

#include "QuorvaneApp/State/ScreenFit.hpp"

namespace qvn {

WindowBounds sheetContentFrame(const WindowBounds& window, double width, double height, FrameMargins margins,
                               const WindowBounds& screen) {
    // Window x 100, width 800, sheet 400, left margin 10: the frame starts at 290, the content at
    // 300.
    const WindowBounds frame{window.x + (window.width - width) / 2 - margins.left,
                             window.y + (window.height - height) / 2 - margins.top,
                             margins.left + width + margins.right, margins.top + height + margins.bottom};
    const WindowBounds kept = keptOn(frame, screen);
    return {kept.x + margins.left, kept.y + margins.top, width, height};
}

} // namespace qvn
