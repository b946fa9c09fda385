#pragma once
// A two-stop linear gradient, the one kind of fill the kit paints: a plain
// colour is a gradient whose stops agree. The shared gradients are values
// fixed at compile time, so they need no once-guard.

#include "QuorvaneApp/State/Kit/Palette.hpp"

namespace qvn {

enum class GradientDirection {
    diagonal,  // top-leading corner to bottom-trailing corner
    vertical,  // top edge to bottom edge
};

struct Gradient {
    Paint first;
    Paint last;
    GradientDirection direction = GradientDirection::vertical;

    static constexpr Gradient solid(Paint paint) { return {paint, paint, GradientDirection::vertical}; }

    bool operator==(const Gradient&) const = default;
};

// Palette.accentGradient: fills and progress strokes of the views.
inline constexpr Gradient accentGradient{{palette::amber, 1.0}, {palette::orange, 1.0}, GradientDirection::diagonal};
inline constexpr Gradient liquidAccentGradient{{palette::amber, 0.96}, {palette::orange, 0.84}, GradientDirection::diagonal};
inline constexpr Gradient liquidSheenGradient{{palette::white, 0.30}, {palette::white, 0.06}, GradientDirection::diagonal};
// White fading to clear.
inline constexpr Gradient liquidHighlightGradient{{palette::white, 0.17}, {palette::white, 0.0}, GradientDirection::vertical};

} // namespace qvn
