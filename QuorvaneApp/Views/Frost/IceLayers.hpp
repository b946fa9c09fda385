#pragma once
// The still layers of the ice, drawn once per size and look into two
// images that every frame then draws at the ice's opacity: below the glint
// and the shards lie the tint, the texture, the edge frost, the cracks and
// the sheen; above them the vignette, the rim and the hint badge. Drawn on
// a y-down painter over (0, 0, width, height).

#include "QuorvaneApp/State/Frost/IceCracks.hpp"
#include "QuorvaneApp/State/Frost/IceStyle.hpp"
#include "QuorvaneApp/State/Frost/IceViewModel.hpp"

#include <QSizeF>

#include <optional>
#include <vector>

class QPainter;

namespace qvn {

void paintIceBase(QPainter& painter, QSizeF size, const IceLayersLook& look, const std::vector<IceCrack>& cracks);
void paintIceTop(QPainter& painter, QSizeF size, const IceLayersLook& look, const RoundedRect& rim,
                 const std::optional<IceHint>& hint);

} // namespace qvn
