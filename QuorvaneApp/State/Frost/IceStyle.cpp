/*
 * Turns a frost effect into the look of the ice's layers. applyIceEffect picks the effect's row of
 * opacities and writes it over the style it was given, layer by layer. It keeps nothing between
 * calls: whatever the effect leaves alone comes from the style passed in.
 */
#include "QuorvaneApp/State/Frost/IceStyle.hpp"

#include <optional>

namespace qvn {
namespace {

// The opacity an effect gives each layer; none hides the layer and keeps
// its opacity.
struct EffectRow {
    std::optional<double> tint, texture, cracks, shards, edgeFrost, sheen, vignette;
};

EffectRow rowOf(FrostEffect effect) {
    switch (effect) {
    case FrostEffect::frost:
        return {1.0, 0.92, 1.0, 1.0, 0.8, 0.8, 1.0};
    case FrostEffect::edge:
        return {0.3, 0.14, std::nullopt, 0.55, 1.0, 0.9, 0.6};
    case FrostEffect::glass:
    case FrostEffect::off:
        break;
    }
    return {0.8, std::nullopt, std::nullopt, std::nullopt, std::nullopt, 1.0, 0.35};
}

void applyOpacity(IceLayerLook& layer, std::optional<double> opacity) {
    layer.shown = opacity.has_value();
    if (opacity) layer.opacity = *opacity;
}

} // namespace

IceStyle applyIceEffect(IceStyle current, FrostEffect effect) {
    current.iceShown = effect != FrostEffect::off;
    // Returns before a row is read, because rowOf gives off the same row as glass, which would
    // hide texture, cracks, shards and edgeFrost.
    if (effect == FrostEffect::off) return current;
    const EffectRow row = rowOf(effect);
    IceLayersLook& layers = current.layers;
    applyOpacity(layers.tint, row.tint);
    applyOpacity(layers.texture, row.texture);
    applyOpacity(layers.cracks, row.cracks);
    applyOpacity(layers.shards, row.shards);
    applyOpacity(layers.edgeFrost, row.edgeFrost);
    applyOpacity(layers.sheen, row.sheen);
    applyOpacity(layers.vignette, row.vignette);
    return current;
}

} // namespace qvn
