/*
 * Works out which part of a screen is left over once the bands reserved along the root's edges are
 * taken off. fromValues turns a raw list of numbers into a band, and freeArea then applies the
 * bands to one screen, edge by edge.
 */
#include "QuorvaneApp/Desktop/ReservedBand.hpp"

#include <algorithm>

namespace qvn {
namespace {

// Both ranges include their ends: a band over 0 to 1079 misses a screen over 1080 to 1979. The
// 64-bit casts keep a negative screen coordinate from turning into a huge unsigned one.
bool overlaps(std::uint32_t start, std::uint32_t end, int first, int last) {
    return start <= end && static_cast<std::int64_t>(start) <= last && static_cast<std::int64_t>(end) >= first;
}

} // namespace

std::optional<ReservedBand> ReservedBand::fromValues(const std::vector<std::uint32_t>& values, QSize root) {
    // Values past the twelfth are ignored.
    if (values.size() >= 12) {
        return ReservedBand{values[0], values[1], values[2], values[3], values[4],  values[5],
                            values[6], values[7], values[8], values[9], values[10], values[11]};
    }
    if (values.size() != 4) return std::nullopt;
    // The short form has no spans, so each band runs along its whole edge, 0 to 1919 for a root
    // 1920 wide. The clamp keeps an empty root from wrapping −1 round to a huge value.
    const auto lastX = static_cast<std::uint32_t>(std::max(root.width() - 1, 0));
    const auto lastY = static_cast<std::uint32_t>(std::max(root.height() - 1, 0));
    return ReservedBand{values[0], values[1], values[2], values[3], 0, lastY, 0, lastY, 0, lastX, 0, lastX};
}

// Each edge's band is measured from the root's edge, as window managers
// read it.
QRect freeArea(const QRect& screen, QSize root, const std::vector<ReservedBand>& bands) {
    int left = screen.left();
    int right = screen.right();
    int top = screen.top();
    int bottom = screen.bottom();
    for (const ReservedBand& band : bands) {
        if (band.left > 0 && overlaps(band.leftStartY, band.leftEndY, screen.top(), screen.bottom())) {
            left = std::max(left, static_cast<int>(band.left));
        }
        if (band.right > 0 && overlaps(band.rightStartY, band.rightEndY, screen.top(), screen.bottom())) {
            // QRect's right is the last column inside: a root 1920 wide with 40 reserved gives
            // 1919 − 40 = 1879. Taking the minimum lets the deepest band win and leaves alone a
            // screen that ends before the band.
            right = std::min(right, root.width() - 1 - static_cast<int>(band.right));
        }
        if (band.top > 0 && overlaps(band.topStartX, band.topEndX, screen.left(), screen.right())) {
            top = std::max(top, static_cast<int>(band.top));
        }
        if (band.bottom > 0 && overlaps(band.bottomStartX, band.bottomEndX, screen.left(), screen.right())) {
            bottom = std::min(bottom, root.height() - 1 - static_cast<int>(band.bottom));
        }
    }
    // Bands over all of the screen leave it its last row or column rather
    // than nothing.
    left = std::min(left, right);
    // A top of 1080 against a bottom of 1079 goes back to 1079, which leaves one row.
    top = std::min(top, bottom);
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace qvn
