#pragma once
// The shared ice texture as drawing steps: soft blooms, speckles, small
// crystals, dark hairline cracks and tiny four-armed stars, all drawn from
// one IceRandom seeded with 0xC0FFEE, so every run draws the same grain.
// Steps come in drawing order, in a 640 × 640 square, origin bottom-left,
// y up; the square starts transparent.

#include "QuorvaneApp/State/Frost/IceDrawing.hpp"

#include <array>
#include <variant>
#include <vector>

namespace qvn {

inline constexpr int kIceTextureSize = 640;

struct IceGradientStop {
    double location = 0;
    IceColour colour;
};

// Every bloom shares this radial gradient, from its centre out to its
// radius and not beyond.
inline constexpr std::array<IceGradientStop, 3> kIceBloomStops{{
    {0, iceWhite(0)},
    {0.55, iceWhite(0.035)},
    {1, iceWhite(0)},
}};

struct IceBloom {
    IcePoint centre;
    double radius = 0;
    bool operator==(const IceBloom&) const = default;
};

// A filled circle.
struct IceDisc {
    IcePoint centre;
    double radius = 0;
    IceColour colour;
    bool operator==(const IceDisc&) const = default;
};

// Every polyline of `path` stroked once, with flat ends.
struct IceStroke {
    std::vector<IcePolyline> path;
    IceColour colour;
    double lineWidth = 0;
    bool operator==(const IceStroke&) const = default;
};

using IceTextureStep = std::variant<IceBloom, IceDisc, IceStroke>;

std::vector<IceTextureStep> iceTexturePrimitives();

} // namespace qvn
