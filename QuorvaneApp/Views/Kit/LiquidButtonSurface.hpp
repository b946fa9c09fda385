#pragma once
// The surface under a button's padded label: tinted or untinted glass on
// macOS 26 (never when cheap), else the kit's drawn surface.

#include "QuorvaneApp/State/Kit/GlassLook.hpp"
#include "QuorvaneApp/Views/Kit/KitPainting.hpp"

#include <optional>

namespace qvn {

void paintLiquidButtonSurface(QPainter& painter, const QRectF& rect, double cornerRadius, std::optional<Srgb> tint,
                              bool cheap, const KitEnvironment& environment, ShadowCache& shadows);

} // namespace qvn
