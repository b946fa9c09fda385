/*
 * Joins the capsule radius, a shadow's room and a recipe that follows the tint and the selected
 * state.
 */
#include "QuorvaneApp/Views/Kit/LiquidGlassCapsule.hpp"

namespace qvn {

LiquidGlassCapsule::LiquidGlassCapsule(bool selected, Srgb tint, QWidget* parent)
    : GlassPieceWidget(kCapsule, shadowRoom(), parent), selected_(selected), tint_(tint) {}

// The room is the same whether selected or not.
QMarginsF LiquidGlassCapsule::shadowRoom() { return roomBelow(Shadow{{}, 8, 0, 3}); }

void LiquidGlassCapsule::setSelected(bool selected) {
    selected_ = selected;
    update();
}

GlassRecipe LiquidGlassCapsule::recipe(const KitEnvironment& environment) const {
    return capsuleRecipe(tint_, selected_, environment);
}

} // namespace qvn
