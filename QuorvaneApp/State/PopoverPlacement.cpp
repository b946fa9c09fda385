#include "QuorvaneApp/State/PopoverPlacement.hpp"

#include "QuorvaneApp/State/ScreenFit.hpp"

namespace qvn {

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
    return keptOn({x, y, width, height}, screen);
}

} // namespace qvn
