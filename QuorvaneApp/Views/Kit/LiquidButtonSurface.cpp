#include "QuorvaneApp/Views/Kit/LiquidButtonSurface.hpp"

namespace qvn {

void paintLiquidButtonSurface(QPainter& painter, const QRectF& rect, double cornerRadius, std::optional<Srgb> tint,
                              bool cheap, const KitEnvironment& environment, ShadowCache& shadows) {
    paintGlass(painter, rect, cornerRadius, buttonSurfaceRecipe(tint, cheap, environment), shadows);
}

} // namespace qvn
