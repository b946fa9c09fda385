#pragma once
// How the configured frost effect shows the ice: whether the ice shows at
// all, and the visibility and opacity of its inner layers. `off` hides the
// ice and leaves the inner layers as the last effect set them, so switching
// back shows them as before.

#include "QVNCore/KeepAwake/ConfigEnums.hpp"

namespace qvn {

struct IceLayerLook {
    bool shown = true;
    double opacity = 1;
    bool operator==(const IceLayerLook&) const = default;
};

// The inner layers an effect sets; tint, sheen and vignette are never
// hidden, only faded. Defaults are the layers' look before any effect.
struct IceLayersLook {
    IceLayerLook tint;
    IceLayerLook texture{true, 0.92};
    IceLayerLook cracks;
    IceLayerLook shards;
    IceLayerLook edgeFrost;
    IceLayerLook sheen;
    IceLayerLook vignette;
    bool operator==(const IceLayersLook&) const = default;
};

struct IceStyle {
    bool iceShown = false;
    IceLayersLook layers;
    bool operator==(const IceStyle&) const = default;
};

// `current` with `effect` applied.
IceStyle applyIceEffect(IceStyle current, FrostEffect effect);

} // namespace qvn
