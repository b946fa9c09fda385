#pragma once
// A rounded glass panel that fills the space it is offered, as a
// background. Its material is always the ultra-thin one.

#include "QuorvaneApp/Views/Kit/GlassPieceWidget.hpp"

namespace qvn {

class LiquidGlassPanel final : public GlassPieceWidget {
public:
    LiquidGlassPanel(double cornerRadius, Srgb tint, QWidget* parent = nullptr);
    // The room a panel keeps around its shape for the shadow.
    static QMarginsF shadowRoom();

protected:
    GlassRecipe recipe(const KitEnvironment& environment) const override;

private:
    Srgb tint_;
};

} // namespace qvn
