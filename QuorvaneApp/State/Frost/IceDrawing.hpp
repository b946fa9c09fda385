#pragma once
// The values the ice's drawings are made of. Points are in the coordinates
// of what they are drawn on, origin bottom-left, y up; a y-down painter
// flips them. Colours are sRGB components and an alpha, each in 0 … 1.

#include "QVNCore/Services/Rect.hpp"

#include <vector>

namespace qvn {

struct IcePoint {
    double x = 0;
    double y = 0;
    bool operator==(const IcePoint&) const = default;
};

struct IceColour {
    double red = 0;
    double green = 0;
    double blue = 0;
    double alpha = 1;
    bool operator==(const IceColour&) const = default;
};

inline constexpr IceColour iceWhite(double alpha) { return {1, 1, 1, alpha}; }

// Connected points; a path of several polylines is stroked as one.
using IcePolyline = std::vector<IcePoint>;

struct RoundedRect {
    Rect rect;
    double cornerRadius = 0;
    bool operator==(const RoundedRect&) const = default;
};

} // namespace qvn
