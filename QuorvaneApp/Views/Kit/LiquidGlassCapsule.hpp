#pragma once
// A glass capsule: the track and the moving selection of the segmented
// control. Selected, it is the accent and casts amber.

#include "QuorvaneApp/Views/Kit/GlassPieceWidget.hpp"

namespace qvn {

class LiquidGlassCapsule final : public GlassPieceWidget {
public:
    LiquidGlassCapsule(bool selected, Srgb tint, QWidget* parent = nullptr);
    static QMarginsF shadowRoom();

    void setSelected(bool selected);

protected:
    GlassRecipe recipe(const KitEnvironment& environment) const override;

private:
    bool selected_;
    Srgb tint_;
};

} // namespace qvn
