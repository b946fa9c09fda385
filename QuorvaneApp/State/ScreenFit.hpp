#pragma once
// A frame moved onto a screen, as the placement rules of the popover and
// the sheets keep theirs.

#include "QVNCore/KeepAwake/WindowBounds.hpp"

namespace qvn {

// `frame` moved, at its size, as little as keeps it within `screen`; a
// frame larger than the screen keeps its top-left corner on it.
WindowBounds keptOn(const WindowBounds& frame, const WindowBounds& screen);

} // namespace qvn
