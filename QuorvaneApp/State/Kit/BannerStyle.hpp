#pragma once
// How a banner of each tone looks: a warning shares the info icon and only
// changes its colour; an error has an icon of its own.

#include "QuorvaneApp/State/Kit/Palette.hpp"
#include "QuorvaneApp/State/Tone.hpp"

#include <string_view>

namespace qvn {

struct BannerStyle {
    std::string_view symbol;
    Srgb colour;

    bool operator==(const BannerStyle&) const = default;
};

BannerStyle bannerStyle(Tone tone);

// The banner's box: its fill and outline are the tone colour at these
// opacities.
struct BannerMetrics {
    static constexpr double fillOpacity = 0.12;
    static constexpr double outlineOpacity = 0.35;
    static constexpr int padding = 10;
    static constexpr int spacing = 8;
    static constexpr double cornerRadius = 8;
    static constexpr double textPoints = 12;
};

} // namespace qvn
