/*
 * Works out the recipe afresh on each call, so a changed tint or environment reaches the cache as
 * a new look; `cache` may be null.
 */
#include "QuorvaneApp/Views/Kit/LiquidButtonSurface.hpp"

namespace qvn {

void paintLiquidButtonSurface(QPainter& painter, const QRectF& rect, double cornerRadius, std::optional<Srgb> tint,
                              bool cheap, const KitEnvironment& environment, GlassCache* cache) {
    const GlassRecipe recipe = buttonSurfaceRecipe(tint, cheap, environment);
    if (cache) {
        paintGlass(painter, rect, cornerRadius, recipe, *cache);
    } else {
        paintGlass(painter, rect, cornerRadius, recipe);
    }
}

} // namespace qvn
