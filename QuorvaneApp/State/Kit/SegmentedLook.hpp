#pragma once
// The segmented picker's rules: which segment a value selects, and how a
// caption looks. Sizes are points; weights run from 400 to 700.

#include "QuorvaneApp/State/Kit/Palette.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace qvn {

// The segment of the first option equal to `value`; none when the value is
// not one of the options, so nothing is highlighted.
template <typename T>
std::optional<std::size_t> selectedIndex(const std::vector<T>& options, const T& value) {
    const auto found = std::find(options.begin(), options.end(), value);
    if (found == options.end()) return std::nullopt;
    return static_cast<std::size_t>(found - options.begin());
}

struct SegmentedMetrics {
    static constexpr int spacing = 2;      // between segments
    static constexpr int rowPadding = 3;   // around the row, on the track
    // A caption may shrink to this share of its size before it is elided.
    static constexpr double minimumScale = 0.75;
};

struct SegmentCaptionLook {
    double textPoints = 0;
    int weight = 400;
    Paint colour;
    int verticalPadding = 0;  // above and below; none at the sides

    bool operator==(const SegmentCaptionLook&) const = default;
};

SegmentCaptionLook segmentCaptionLook(bool compact, bool selected);

} // namespace qvn
