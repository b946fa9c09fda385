/*
 * Passes the radius and shadow room to the base at construction, and derives the recipe from the
 * stored tint when asked.
 */
#include "QuorvaneApp/Views/Kit/LiquidGlassPanel.hpp"

namespace qvn {

LiquidGlassPanel::LiquidGlassPanel(double cornerRadius, Srgb tint, QWidget* parent)
    : GlassPieceWidget(cornerRadius, shadowRoom(), parent), tint_(tint) {}

QMarginsF LiquidGlassPanel::shadowRoom() { return roomBelow(Shadow{{}, 12, 0, 7}); }

GlassRecipe LiquidGlassPanel::recipe(const KitEnvironment& environment) const { return panelRecipe(tint_, environment); }

} // namespace qvn
