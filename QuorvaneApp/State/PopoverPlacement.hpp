#pragma once
// Where the popover opens beside the status item: under it, as from a menu
// bar at the top; above it when there is no room below (a taskbar's tray at
// the bottom of the screen); always whole on the screen.

#include "QVNCore/KeepAwake/WindowBounds.hpp"

namespace qvn {

// The popover's frame of `width` × `height` for the status item's frame
// `item`, inside `screen`, the visible frame of the item's screen. Frames
// have their origin at the top left, y growing downwards.
WindowBounds popoverFrame(const WindowBounds& item, double width, double height, const WindowBounds& screen);

} // namespace qvn
