#pragma once
// Qt's rectangles as the placement rules in State take them: the same
// top-left origin, y growing downwards.

#include "QVNCore/KeepAwake/WindowBounds.hpp"

class QRect;

namespace qvn {

WindowBounds toBounds(const QRect& rect);

} // namespace qvn
