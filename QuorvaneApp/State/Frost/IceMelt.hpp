#pragma once
// The melt of one ice view: a hole that opens around a centre until no ice
// is left while the ice fades, shards that fall and droplets that run down
// the screen. The view's layer coordinates throughout; `flipped` says that
// y grows downward, which turns "down the screen" into +y.

#include "QuorvaneApp/State/Frost/IceDrawing.hpp"
#include "QuorvaneApp/State/Frost/IceUniform.hpp"
#include "QVNCore/Services/Rect.hpp"

#include <cstddef>
#include <vector>

namespace qvn {

// The hole starts this wide at the centre and grows to the melt's radius.
inline constexpr double kIceRevealStartDiameter = 0.02;
inline constexpr double kIceRevealSeconds = 0.58;  // ease-in
inline constexpr double kIceMeltFadeSeconds = 1.0; // ease-in, opacity 1 → 0

// One shard moves by (dx, dy) while it turns by `rotation` radians and
// fades from 1 to 0; ease-in.
struct IceShardFall {
    double dx = 0;
    double dy = 0;
    double rotation = 0;
    double seconds = 0;
    double delay = 0;
    bool operator==(const IceShardFall&) const = default;
};

inline constexpr IceColour kIceDropletFill{0.80, 0.93, 1.0, 0.58};
inline constexpr double kIceDropletStartOpacity = 0.85;

// One droplet: an ellipse `shape` around `position` that slides to
// `endY` while it fades to 0; ease-in.
struct IceDroplet {
    IcePoint position;
    Rect shape;
    double endY = 0;
    double seconds = 0;
    double delay = 0;
    bool operator==(const IceDroplet&) const = default;
};

struct IceMelt {
    IcePoint centre;
    double radius = 0;
    std::vector<IceShardFall> shards;
    std::vector<IceDroplet> droplets;
    bool operator==(const IceMelt&) const = default;
};

std::vector<IceShardFall> iceShardFalls(std::size_t shardCount, bool flipped, const IceUniform& uniform);
// None when either side is not greater than 0.
std::vector<IceDroplet> iceDroplets(double width, double height, bool flipped, const IceUniform& uniform);

} // namespace qvn
