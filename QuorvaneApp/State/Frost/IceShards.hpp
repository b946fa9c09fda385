#pragma once
// The six shard triangles on the ice's corners and edges, scaled to the
// view, in its coordinates (origin bottom-left, y up). Each is filled in
// kIceShardFill at its own alpha and outlined in white.

#include "QuorvaneApp/State/Frost/IceDrawing.hpp"

#include <array>
#include <vector>

namespace qvn {

inline constexpr IceColour kIceShardFill{0.84, 0.95, 1.0, 1};
inline constexpr IceColour kIceShardStroke = iceWhite(0.16);
inline constexpr double kIceShardLineWidth = 0.8;

struct IceShard {
    std::array<IcePoint, 3> corners;
    double fillAlpha = 0;
    bool operator==(const IceShard&) const = default;
};

// None when either side is not greater than 0.
std::vector<IceShard> iceShards(double width, double height);

} // namespace qvn
