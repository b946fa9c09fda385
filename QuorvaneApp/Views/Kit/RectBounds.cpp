/*
 * Copies an integer rectangle's origin and size into doubles, without scaling.
 */
#include "QuorvaneApp/Views/Kit/RectBounds.hpp"

#include <QRect>

namespace qvn {

WindowBounds toBounds(const QRect& rect) {
    return {double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())};
}

} // namespace qvn
