#include "QuorvaneApp/Views/Kit/LiquidChoiceBackground.hpp"

namespace qvn {

// Only its glass look casts a shadow, and that sits under the capsule.
LiquidChoiceBackground::LiquidChoiceBackground(bool selected, QWidget* parent)
    : GlassPieceWidget(kCapsule, {}, parent), selected_(selected) {}

void LiquidChoiceBackground::setSelected(bool selected) {
    selected_ = selected;
    update();
}

GlassRecipe LiquidChoiceBackground::recipe(const KitEnvironment& environment) const {
    return choiceBackgroundRecipe(selected_, environment);
}

} // namespace qvn
