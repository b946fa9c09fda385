#pragma once
// The bands of the screen that docks and panels keep for themselves
// (_NET_WM_STRUT_PARTIAL, or the older whole-edge _NET_WM_STRUT), and what
// they leave free: the work area a window manager would publish. For
// screens whose window manager publishes none (a bare server, i3, some
// stacking managers), so that the app's own panel keeps clear of a top bar.

#include <QRect>
#include <QSize>

#include <cstdint>
#include <optional>
#include <vector>

namespace qvn {

struct ReservedBand {
    // Thickness from the root window's left, right, top and bottom edges.
    std::uint32_t left = 0, right = 0, top = 0, bottom = 0;
    // The stretch of each edge a band covers, first and last pixel; the
    // whole edge for the older form.
    std::uint32_t leftStartY = 0, leftEndY = 0, rightStartY = 0, rightEndY = 0;
    std::uint32_t topStartX = 0, topEndX = 0, bottomStartX = 0, bottomEndX = 0;

    // From the property's values: twelve of the partial form, four of the
    // older one (which reserves whole edges of `root`); none otherwise.
    static std::optional<ReservedBand> fromValues(const std::vector<std::uint32_t>& values, QSize root);
    bool operator==(const ReservedBand&) const = default;
};

// What `bands` leave free of `screen` (both in root coordinates): a band
// counts where its stretch of the edge meets the screen.
QRect freeArea(const QRect& screen, QSize root, const std::vector<ReservedBand>& bands);

} // namespace qvn
