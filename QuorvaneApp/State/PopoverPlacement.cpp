#include "QuorvaneApp/State/PopoverPlacement.hpp"

#include <algorithm>

namespace qvn {
namespace {

// `start` moved into [low, high - length]; `low` when the length does not fit.
double keptWithin(double start, double length, double low, double high) {
    return std::max(low, std::min(start, high - length));
}

} // namespace

WindowBounds popoverFrame(const WindowBounds& item, double width, double height, const WindowBounds& screen) {
    const double screenBottom = screen.y + screen.height;
    const double below = item.y + item.height;
    const double above = item.y - height;
    double y = below;
    if (below + height > screenBottom) {
        // Where neither side has the room, the roomier one, moved onto the
        // screen even if it covers the item.
        const bool aboveFits = above >= screen.y;
        y = aboveFits || item.y - screen.y > screenBottom - below ? above : below;
    }
    const double x = item.x + item.width / 2 - width / 2;
    return {keptWithin(x, width, screen.x, screen.x + screen.width), keptWithin(y, height, screen.y, screenBottom),
            width, height};
}

} // namespace qvn
