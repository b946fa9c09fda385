/*
 * Rectangle arithmetic in which a negative width or height means the same area measured from the
 * opposite edge. Edges, comparison and intersection all go through standardized(), so either form
 * may be passed.
 */
#include "QVNCore/Services/Rect.hpp"

#include <algorithm>

namespace qvn {

Rect Rect::standardized() const {
    Rect result = *this;
    if (result.width < 0) {
        // The origin moves before the sign flips: x 10 with width -4 becomes x 6 with width 4.
        result.x += result.width;
        result.width = -result.width;
    }
    if (result.height < 0) {
        result.y += result.height;
        result.height = -result.height;
    }
    return result;
}

double Rect::minX() const { return standardized().x; }
double Rect::maxX() const { return minX() + standardized().width; }
double Rect::minY() const { return standardized().y; }
double Rect::maxY() const { return minY() + standardized().height; }
double Rect::midX() const { return minX() + standardized().width / 2; }

bool operator==(const Rect& a, const Rect& b) {
    const Rect left = a.standardized();
    const Rect right = b.standardized();
    return left.x == right.x && left.y == right.y && left.width == right.width && left.height == right.height;
}

std::optional<Rect> intersection(const Rect& a, const Rect& b) {
    const double minX = std::max(a.minX(), b.minX());
    const double maxX = std::min(a.maxX(), b.maxX());
    const double minY = std::max(a.minY(), b.minY());
    const double maxY = std::min(a.maxY(), b.maxY());
    // Strictly less, so rectangles that share just an edge give a result of zero width or height,
    // not nothing.
    if (maxX < minX || maxY < minY) return std::nullopt;
    return Rect{minX, minY, maxX - minX, maxY - minY};
}

} // namespace qvn
