#pragma once
// The surface under a button's padded label: tinted or untinted glass on
// macOS 26 (never when cheap), else the kit's drawn surface. With a cache
// it is drawn once for it; without, straight onto the painter.

#include "QuorvaneApp/State/Kit/GlassLook.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <optional>

namespace qvn {

void paintLiquidButtonSurface(QPainter& painter, const QRectF& rect, double cornerRadius, std::optional<Srgb> tint,
                              bool cheap, const KitEnvironment& environment, GlassCache* cache);

} // namespace qvn
